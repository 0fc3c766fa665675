// Display commands of BCheckBox and BRadioButton: create one. Label, value and
// enabled state change through the control commands (ControlCommands.h); a click
// comes back as kControlChanged for the view, with the value it shows now.
// Radio buttons with one parent widget form one group on screen as well.
#pragma once

#include "Display.h"

namespace display {

struct CreateCheckBox : CreateView {
	CreateCheckBox(ViewSpec desc, std::string label, int32 value, bool enabled, bool radio)
		: CreateView(std::move(desc)), label(std::move(label)), value(value),
		  enabled(enabled), radio(radio) {}
	void Apply(Screen& screen) override;
	std::string label;
	int32 value;
	bool enabled;
	bool radio;
};

}
