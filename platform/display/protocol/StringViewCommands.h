// Display commands of BStringView: create one, change its text or alignment.
// Its high colour is the colour of the text (SetViewColors), its font size the
// view's (SetViewFontSize).
#pragma once

#include "Display.h"

namespace display {

struct CreateStringView : CreateView {
	CreateStringView(ViewSpec desc, std::string text, uint32 alignment)
		: CreateView(std::move(desc)), text(std::move(text)), alignment(alignment) {}
	void Apply(Screen& screen) override;
	std::string text;
	uint32 alignment;
};

struct SetStringViewText : Command {
	SetStringViewText(uint32 view, std::string text) : view(view), text(std::move(text)) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::string text;
};

struct SetStringViewAlignment : Command {
	SetStringViewAlignment(uint32 view, uint32 alignment) : view(view), alignment(alignment) {}
	void Apply(Screen& screen) override;
	uint32 view;
	uint32 alignment;
};

}
