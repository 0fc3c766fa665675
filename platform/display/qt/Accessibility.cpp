// How our widgets present themselves to assistive technology (see Accessible.h).
// Qt's interfaces serve as they are, with these exceptions:
//  - radio buttons are radio buttons: Qt reports a radio button that is not in
//    one of its own exclusive groups as a check box, and ours are kept exclusive
//    by the display instead (RadioButtonAccessible, CheckBoxWidget.h);
//  - windows, alerts, pictures and boxes say what they are, and a box names the
//    radio buttons it frames (AccessibleSelf).
#include "Accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

#include "CheckBoxWidget.h"

namespace display {

namespace {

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

	AccessibleRelations relations(QAccessible::Relation match) const override
	{
		AccessibleRelations result = QAccessibleWidget::relations(match);
		if (const AccessibleSelf* self = Self())
			self->AddAccessibleRelations(match, result);
		return result;
	}

private:
	const AccessibleSelf* Self() const { return dynamic_cast<const AccessibleSelf*>(widget()); }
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

void AddAccessibleRelation(AccessibleRelations& relations, QWidget* widget,
	QAccessible::Relation relation)
{
	if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget))
		relations.append({iface, relation});
}

void InstallAccessibility()
{
	QAccessible::installFactory(Factory);
}

}
