// Display commands and input of BTextControl.
#pragma once

#include "Display.h"

namespace display {

// The strings are taken by value and moved, so the command owns its texts; the view spec goes on
// to CreateView.
struct CreateTextControl : CreateView {
	CreateTextControl(ViewSpec desc, std::string label, std::string text, uint32 generation,
		float divider, bool enabled)
		: CreateView(std::move(desc)), label(std::move(label)), text(std::move(text)),
		  generation(generation), divider(divider), enabled(enabled) {}
	void Apply(Screen& screen) override;
	std::string label;
	std::string text;
	uint32 generation;
	float divider;
	bool enabled;
};

// Replaces the whole text. The generation travels with it, so that an edit the user made to an
// earlier text can be told from one made to this.
struct SetTextControlText : Command {
	SetTextControlText(uint32 view, std::string text, uint32 generation)
		: view(view), text(std::move(text)), generation(generation) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::string text;
	uint32 generation;
};

struct SetTextControlDivider : Command {
	SetTextControlDivider(uint32 view, float divider) : view(view), divider(divider) {}
	void Apply(Screen& screen) override;
	uint32 view;
	float divider;
};

}
