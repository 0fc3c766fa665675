// Display commands of BStringView: create one, change its text or alignment.
// Its high colour is the colour of the text (SetViewColors), its font size the
// view's (SetViewFontSize).
#pragma once

#include "Display.h"

namespace display {

enum class Alignment : uint32 { Left, Right, Center };

struct CreateStringView : CreateView {
	CreateStringView(ViewSpec desc, std::string text, Alignment alignment)
		: CreateView(std::move(desc)), text(std::move(text)), alignment(alignment) {}
	void Apply(Screen& screen) override;
	std::string text;
	Alignment alignment;
};

struct SetStringViewText : Command {
	SetStringViewText(uint32 view, std::string text) : view(view), text(std::move(text)) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::string text;
};

struct SetStringViewAlignment : Command {
	SetStringViewAlignment(uint32 view, Alignment alignment) : view(view), alignment(alignment) {}
	void Apply(Screen& screen) override;
	uint32 view;
	Alignment alignment;
};

}
