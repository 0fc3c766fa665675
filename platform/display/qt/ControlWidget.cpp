// The control commands, for any widget that implements ControlWidget.
#include "ControlWidget.h"

#include <QWidget>

#include "ControlCommands.h"
#include "Screen.h"

namespace display {

namespace {

// Null both when the view has no widget, as dynamic_cast passes null through, and when its widget
// is not a control; the commands below then do nothing.
ControlWidget* ControlOf(Screen& screen, uint32 view)
{
	return dynamic_cast<ControlWidget*>(screen.Widget(view));
}

}

ControlWidget::~ControlWidget() = default;

void SetControlLabel::Apply(Screen& screen)
{
	if (ControlWidget* control = ControlOf(screen, view))
		control->SetControlLabel(QString::fromUtf8(label.c_str()));
}

void SetControlValue::Apply(Screen& screen)
{
	if (ControlWidget* control = ControlOf(screen, view))
		control->SetControlValue(value);
}

void SetControlEnabled::Apply(Screen& screen)
{
	if (ControlWidget* control = ControlOf(screen, view))
		control->SetControlEnabled(enabled);
}

}
