// Display commands of BScrollView: create one. Its target is created as its child
// right after it; the scroll bars drive the target's own scrolling.
#pragma once

#include "Display.h"

namespace display {

struct CreateScrollView : CreateView {
	CreateScrollView(ViewSpec desc, bool horizontal, bool vertical, int border, bool fancy,
		int barWidth, int barHeight)
		: CreateView(std::move(desc)), horizontal(horizontal), vertical(vertical),
		  border(border), fancy(fancy), barWidth(barWidth), barHeight(barHeight) {}
	void Apply(Screen& screen) override;
	bool horizontal;
	bool vertical;
	int border;	// pixels on every side
	bool fancy;
	int barWidth;	// of the vertical bar
	int barHeight;	// of the horizontal bar
};

}
