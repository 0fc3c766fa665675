// Display commands of BBox: create one, change its label or its border.
#pragma once

#include "Display.h"

namespace display {

struct CreateBox : CreateView {
	CreateBox(ViewSpec desc, std::string label, uint32 border)
		: CreateView(std::move(desc)), label(std::move(label)), border(border) {}
	void Apply(Screen& screen) override;
	std::string label;
	uint32 border;
};

struct SetBoxLabel : Command {
	SetBoxLabel(uint32 view, std::string label) : view(view), label(std::move(label)) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::string label;
};

struct SetBoxBorder : Command {
	SetBoxBorder(uint32 view, uint32 border) : view(view), border(border) {}
	void Apply(Screen& screen) override;
	uint32 view;
	uint32 border;
};

}
