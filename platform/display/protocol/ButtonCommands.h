// Display commands of BButton: create one. Its label, value and enabled state
// change through the control commands (ControlCommands.h); a press comes back as
// kControlChanged for the view.
#pragma once

#include "Display.h"

namespace display {

struct CreateButton : CreateView {
	CreateButton(ViewSpec desc, std::string label, bool enabled, bool isDefault)
		: CreateView(std::move(desc)), label(std::move(label)), enabled(enabled),
		  isDefault(isDefault) {}
	void Apply(Screen& screen) override;
	std::string label;
	bool enabled;
	bool isDefault;
};

// Draws the button as the window's default one (Enter itself is SetDefaultView).
struct SetButtonDefault : Command {
	SetButtonDefault(uint32 view, bool isDefault) : view(view), isDefault(isDefault) {}
	void Apply(Screen& screen) override;
	uint32 view;
	bool isDefault;
};

}
