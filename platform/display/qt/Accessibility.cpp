// How our widgets present themselves to assistive technology (see Accessible.h).
// Qt's interfaces serve as they are, with these exceptions:
//  - radio buttons are radio buttons: Qt reports a radio button that is not in
//    one of its own exclusive groups as a check box, and ours are kept exclusive
//    by the display instead (CheckBoxWidget.cpp). Toggle switches one on, as in a
//    group of Qt's;
//  - a box and the radio buttons it frames label one another, as a group box and
//    its buttons do in a form of Qt's own (our buttons are the box's siblings,
//    drawn inside its frame, not its children);
//  - windows, alerts and pictures say what they are (AccessibleSelf).
#include "Accessible.h"

#include <QAccessibleWidget>
#include <QRadioButton>
#include <QWidget>

namespace display {

namespace {

using Relations = QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>;

bool IsGroup(QWidget* widget)
{
	QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
	return iface != nullptr && iface->role() == QAccessible::Grouping;
}

// The siblings of `widget` that lie inside `frame` and pass `test`.
template<class Test>
QList<QWidget*> SiblingsWithin(QWidget* widget, const QRect& frame, Test test)
{
	QList<QWidget*> result;
	QWidget* parent = widget->parentWidget();
	if (parent == nullptr)
		return result;
	for (QObject* child : parent->children()) {
		auto* sibling = qobject_cast<QWidget*>(child);
		if (sibling != nullptr && sibling != widget && frame.contains(sibling->geometry())
			&& test(sibling))
			result.append(sibling);
	}
	return result;
}

// The named box whose frame holds the widget, or null.
QWidget* FramingGroup(QWidget* widget)
{
	QWidget* parent = widget->parentWidget();
	if (parent == nullptr)
		return nullptr;
	for (QObject* child : parent->children()) {
		auto* sibling = qobject_cast<QWidget*>(child);
		if (sibling != nullptr && sibling != widget
			&& sibling->geometry().contains(widget->geometry()) && IsGroup(sibling)
			&& !sibling->accessibleName().isEmpty())
			return sibling;
	}
	return nullptr;
}

void AddRelation(Relations& relations, QWidget* widget, QAccessible::Relation relation)
{
	if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget))
		relations.append({iface, relation});
}

class WidgetAccessible : public QAccessibleWidget {
public:
	WidgetAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

	QAccessible::Role role() const override
	{
		const QAccessible::Role qtRole = QAccessibleWidget::role();
		const AccessibleSelf* self = Self();
		return self != nullptr ? self->AccessibleRole(qtRole) : qtRole;
	}

	QString text(QAccessible::Text which) const override
	{
		if (const AccessibleSelf* self = Self()) {
			const QString text = self->AccessibleText(which);
			if (!text.isNull())
				return text;
		}
		return QAccessibleWidget::text(which);
	}

	QAccessible::State state() const override
	{
		QAccessible::State state = QAccessibleWidget::state();
		if (const AccessibleSelf* self = Self())
			self->AddAccessibleState(state);
		return state;
	}

	// A box labels the radio buttons inside its frame.
	Relations relations(QAccessible::Relation match) const override
	{
		Relations result = QAccessibleWidget::relations(match);
		if ((match & QAccessible::Labelled) && role() == QAccessible::Grouping
			&& !widget()->accessibleName().isEmpty()) {
			const auto buttons = SiblingsWithin(widget(), widget()->geometry(),
				[](QWidget* sibling) { return qobject_cast<QRadioButton*>(sibling) != nullptr; });
			for (QWidget* button : buttons)
				AddRelation(result, button, QAccessible::Labelled);
		}
		return result;
	}

private:
	const AccessibleSelf* Self() const { return dynamic_cast<const AccessibleSelf*>(widget()); }
};

class RadioButtonAccessible : public QAccessibleWidget {
public:
	explicit RadioButtonAccessible(QWidget* widget)
		: QAccessibleWidget(widget, QAccessible::RadioButton)
	{
	}

	QString text(QAccessible::Text which) const override
	{
		if (which == QAccessible::Name && widget()->accessibleName().isEmpty())
			return Button()->text();
		return QAccessibleWidget::text(which);
	}

	QAccessible::State state() const override
	{
		QAccessible::State state = QAccessibleWidget::state();
		state.checkable = true;
		state.checked = Button()->isChecked();
		return state;
	}

	QStringList actionNames() const override
	{
		QStringList names;
		if (widget()->isEnabled())
			names << toggleAction();
		return names + QAccessibleWidget::actionNames();
	}

	void doAction(const QString& action) override
	{
		if (action == toggleAction() || action == pressAction()) {
			if (widget()->isEnabled())
				Button()->toggle();
			return;
		}
		QAccessibleWidget::doAction(action);
	}

	QStringList keyBindingsForAction(const QString& action) const override
	{
		if (action == toggleAction())
			return {QStringLiteral("Space")};
		return QAccessibleWidget::keyBindingsForAction(action);
	}

	Relations relations(QAccessible::Relation match) const override
	{
		Relations result = QAccessibleWidget::relations(match);
		if (match & QAccessible::Label) {
			if (QWidget* group = FramingGroup(widget()))
				AddRelation(result, group, QAccessible::Label);
		}
		return result;
	}

private:
	QRadioButton* Button() const { return static_cast<QRadioButton*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
	auto* widget = qobject_cast<QWidget*>(object);
	if (widget == nullptr)
		return nullptr;
	// Every radio button on screen is one of ours.
	if (className == QLatin1String("QRadioButton"))
		return new RadioButtonAccessible(widget);
	if (className == QLatin1String("QWidget"))
		return new WidgetAccessible(widget, QAccessible::Client);
	if (className == QLatin1String("QDialog"))
		return new WidgetAccessible(widget, QAccessible::Dialog);
	return nullptr;
}

}

void InstallAccessibility()
{
	QAccessible::installFactory(Factory);
}

}
