// Display commands and input of BTextControl.
#pragma once

#include "Display.h"

namespace display {

// From the display to the text control (with kViewField): string "text", the
// field's whole text after the user's edit, and int32 "generation", that of the
// text the edit was made to. Enter, or leaving a changed field, comes as
// kControlChanged.
constexpr uint32 kTextControlEdited = FourCC("_TCE");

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
