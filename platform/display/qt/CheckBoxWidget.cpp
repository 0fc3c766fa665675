/*
 * Implements check boxes and radio buttons as one template, together with the accessible interface
 * they share. A change made by the user arrives in Toggled, which keeps a radio group to one lit
 * button and then posts the new value; a value set by the program takes the same path but is
 * stopped there by fApplying. Qt's own exclusivity is off, so the group is worked out here from
 * the widgets with the same parent.
 */
#include "CheckBoxWidget.h"

#include <QWidget>

#include "WidgetRegistry.h"

namespace display {

template<class Button>
TwoStateWidget<Button>::TwoStateWidget(const ViewSpec& desc, const QString& label)
	:
	Button(label),
	fWindow(desc.window),
	fView(desc.id)
{
	this->setAccessibleName(label);
	this->setAutoExclusive(false);
	this->setFocusPolicy(Qt::StrongFocus);
	QObject::connect(this, &QAbstractButton::toggled, this,
		[this](bool checked) { Toggled(checked); });
	// Qt emits toggled before clicked, so a click that changed the state was reported already; a
	// click on a lit radio button changes nothing and is reported here, again with 1.
	QObject::connect(this, &QAbstractButton::clicked, this, [this] {
		if (!fClickToggled)
			Report();
		fClickToggled = false;
	});
}

template<class Button>
void TwoStateWidget<Button>::SetControlLabel(const QString& label)
{
	this->setText(label);
	this->setAccessibleName(label);
}

template<class Button>
void TwoStateWidget<Button>::SetControlValue(int32 value)
{
	Applying applying(this);
	this->setChecked(value != 0);
}

template<class Button>
void TwoStateWidget<Button>::nextCheckState()
{
	// A toggle made without a click, as doAction makes one, leaves the flag set; cleared here, it
	// cannot swallow the next click's report.
	fClickToggled = false;
	if (!IsRadio() || !this->isChecked())
		Button::nextCheckState();
}

template<class Button>
void TwoStateWidget<Button>::Toggled(bool checked)
{
	if (fApplying)
		return;
	if (IsRadio()) {
		if (!checked) {
			// Nothing but another button of the group switches a radio button off.
			Applying applying(this);
			this->setChecked(true);
			return;
		}
		// The others go off before the report is posted; SetControlValue keeps them from posting
		// reports of their own.
		SwitchSiblingsOff();
	}
	fClickToggled = true;
	Report();
}

template<class Button>
void TwoStateWidget<Button>::Report()
{
	WidgetRegistry::Get().PostToWindow(fWindow,
		ControlChanged{fView, this->isChecked() ? 1 : 0, this->fValueGeneration});
}

template<class Button>
void TwoStateWidget<Button>::SwitchSiblingsOff()
{
	if (this->parentWidget() == nullptr)
		return;
	for (QObject* child : this->parentWidget()->children()) {
		// The cast matches radio buttons only, so check boxes under the same parent keep their
		// state.
		auto* sibling = dynamic_cast<TwoStateWidget<QRadioButton>*>(child);
		if (sibling != nullptr && sibling != static_cast<QObject*>(this))
			sibling->SetControlValue(0);
	}
}

// The member definitions are in this source file, so the two forms in use are instantiated here
// for other files to link against.
template class TwoStateWidget<QCheckBox>;
template class TwoStateWidget<QRadioButton>;

namespace {

bool IsGroup(QWidget* widget)
{
	QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
	return iface != nullptr && iface->role() == QAccessible::Grouping;
}

// The named box whose frame holds the widget, or null.
QWidget* FramingGroup(QWidget* widget)
{
	QWidget* parent = widget->parentWidget();
	if (parent == nullptr)
		return nullptr;
	// Siblings share the parent's coordinates, so their geometries compare directly; when several
	// named frames hold the widget, the first in child order wins.
	for (QObject* child : parent->children()) {
		auto* sibling = qobject_cast<QWidget*>(child);
		if (sibling != nullptr && sibling != widget
			&& sibling->geometry().contains(widget->geometry()) && IsGroup(sibling)
			&& !sibling->accessibleName().isEmpty())
			return sibling;
	}
	return nullptr;
}

template<class Button>
QAbstractButton* MakeTwoState(const CreateCheckBox& command)
{
	auto* widget = new TwoStateWidget<Button>(command.desc,
		QString::fromUtf8(command.label.c_str()));
	// The starting value goes in as a command like any later one, so its generation is taken along
	// and no report is posted.
	widget->Apply(SetControlValue{command.desc.id, command.value, command.generation});
	widget->setEnabled(command.enabled);
	return widget;
}

}

TwoStateAccessible::TwoStateAccessible(QWidget* widget, QAccessible::Role role)
	: QAccessibleWidget(widget, role)
{
}

QString TwoStateAccessible::text(QAccessible::Text which) const
{
	if (which == QAccessible::Name && widget()->accessibleName().isEmpty())
		return Button()->text();
	return QAccessibleWidget::text(which);
}

QAccessible::State TwoStateAccessible::state() const
{
	QAccessible::State state = QAccessibleWidget::state();
	state.checkable = true;
	state.checked = Button()->isChecked();
	return state;
}

QStringList TwoStateAccessible::actionNames() const
{
	QStringList names;
	if (widget()->isEnabled())
		names << toggleAction();
	return names + QAccessibleWidget::actionNames();
}

void TwoStateAccessible::doAction(const QString& action)
{
	// Press is treated as toggle, and toggle() reports through Toggled without a clicked signal.
	// On a lit radio button the switch-off is undone there; on a disabled one the action is
	// dropped.
	if (action == toggleAction() || action == pressAction()) {
		if (widget()->isEnabled())
			Button()->toggle();
		return;
	}
	QAccessibleWidget::doAction(action);
}

QStringList TwoStateAccessible::keyBindingsForAction(const QString& action) const
{
	if (action == toggleAction())
		return {QStringLiteral("Space")};
	return QAccessibleWidget::keyBindingsForAction(action);
}

AccessibleRelations TwoStateAccessible::relations(QAccessible::Relation match) const
{
	AccessibleRelations result = QAccessibleWidget::relations(match);
	// The other direction of the relation BoxWidget adds: the button names the box as its label,
	// as the box names the button as labelled.
	if ((match & QAccessible::Label) && role() == QAccessible::RadioButton) {
		if (QWidget* group = FramingGroup(widget()))
			AddAccessibleRelation(result, group, QAccessible::Label);
	}
	return result;
}

void Apply(WidgetRegistry& registry, const CreateCheckBox& command)
{
	QAbstractButton* button = command.radio ? MakeTwoState<QRadioButton>(command)
		: MakeTwoState<QCheckBox>(command);
	registry.AddView(command.desc, button);
}

}
