// BScrollView: a frame around one target view, with scroll bars that scroll it.
// The program relies on the target becoming the scroll view's child, on the scroll
// view being laid around the target's frame (the border outside it and a vertical
// bar of B_V_SCROLL_BAR_WIDTH pixels to its right), on a vertical bar without a
// horizontal one, and on B_FANCY_BORDER.
#pragma once

#include <View.h>

constexpr float B_V_SCROLL_BAR_WIDTH = 14;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14;

class BScrollView : public BView {
public:
	// The target must not have a parent yet; it becomes this view's child.
	BScrollView(const char* name, BView* target,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = 0,
		bool horizontal = false, bool vertical = false, border_style border = B_FANCY_BORDER);
	~BScrollView() override;

	BView* Target() const { return fTarget; }
	border_style Border() const { return fBorder; }

protected:
	display::Command CreateCommand() const override;

private:
	static BRect FrameAround(BView* target, bool horizontal, bool vertical,
		border_style border);

	BView* fTarget;
	bool fHorizontal;
	bool fVertical;
	border_style fBorder;
};
