// Display commands and input of the controls (BControl and what derives from it):
// change a control's label, value or enabled state. Each control's widget
// implements ControlWidget (ControlWidget.h) so that these apply to any of them.
#pragma once

#include "Display.h"

namespace display {

struct SetControlLabel : Command {
	SetControlLabel(uint32 view, std::string label) : view(view), label(std::move(label)) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::string label;
};

struct SetControlValue : Command {
	SetControlValue(uint32 view, int32 value) : view(view), value(value) {}
	void Apply(Screen& screen) override;
	uint32 view;
	int32 value;
};

struct SetControlEnabled : Command {
	SetControlEnabled(uint32 view, bool enabled) : view(view), enabled(enabled) {}
	void Apply(Screen& screen) override;
	uint32 view;
	bool enabled;
};

}
