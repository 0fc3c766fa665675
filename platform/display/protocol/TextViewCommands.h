// Display commands and input of BTextView.
// The text goes to the screen whole only when the program sets it (SetTextViewText,
// with its generation); what the user does comes back as kTextViewEdited, one small
// change at a time, tagged with the generation it was made against.
#pragma once

#include <memory>

#include "Display.h"

namespace display {

struct CreateTextView : CreateView {
	CreateTextView(ViewSpec desc, std::shared_ptr<const std::string> text, uint32 generation,
		BRect textRect, std::string fontFamily, bool editable)
		: CreateView(std::move(desc)), text(std::move(text)), generation(generation),
		  textRect(textRect), fontFamily(std::move(fontFamily)), editable(editable) {}
	void Apply(Screen& screen) override;
	std::shared_ptr<const std::string> text;
	uint32 generation;
	BRect textRect;
	std::string fontFamily;
	bool editable;
};

struct SetTextViewText : Command {
	SetTextViewText(uint32 view, std::shared_ptr<const std::string> text, uint32 generation)
		: view(view), text(std::move(text)), generation(generation) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::shared_ptr<const std::string> text;
	uint32 generation;
};

struct SetTextViewTextRect : Command {
	SetTextViewTextRect(uint32 view, BRect rect) : view(view), rect(rect) {}
	void Apply(Screen& screen) override;
	uint32 view;
	BRect rect;
};

// The size goes with SetViewFontSize; this is the family (empty: the default).
struct SetTextViewFontFamily : Command {
	SetTextViewFontFamily(uint32 view, std::string family) : view(view), family(std::move(family)) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::string family;
};

struct SetTextViewEditable : Command {
	SetTextViewEditable(uint32 view, bool editable) : view(view), editable(editable) {}
	void Apply(Screen& screen) override;
	uint32 view;
	bool editable;
};

}
