// Display commands of BMenuField: create one (its label, the divider and the
// items of its menu), show the menu anew, change the label or the divider.
// Choosing an item comes back to the field as kMenuItemChosen with its int32
// "index".
#pragma once

#include <string>
#include <vector>

#include "Display.h"

namespace display {

struct MenuFieldState {
	std::string label;
	// Below 0: right after the label.
	float divider = -1;
	std::vector<std::string> items;
	// The item whose label the field shows; -1 shows menuName.
	int32 shown = -1;
	std::string menuName;
};

struct CreateMenuField : CreateView {
	CreateMenuField(ViewSpec desc, MenuFieldState state)
		: CreateView(std::move(desc)), state(std::move(state)) {}
	void Apply(Screen& screen) override;
	MenuFieldState state;
};

struct SetMenuFieldItems : Command {
	SetMenuFieldItems(uint32 view, std::vector<std::string> items, int32 shown,
		std::string menuName)
		: view(view), items(std::move(items)), shown(shown), menuName(std::move(menuName)) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::vector<std::string> items;
	int32 shown;
	std::string menuName;
};

struct SetMenuFieldLabel : Command {
	SetMenuFieldLabel(uint32 view, std::string label, float divider)
		: view(view), label(std::move(label)), divider(divider) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::string label;
	float divider;
};

}
