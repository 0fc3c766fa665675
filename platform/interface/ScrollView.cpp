/*
 * Builds a frame around a target view, with room for the chosen scroll bars and border, and adopts
 * the target as its child. The frame is computed in the base class initializer, before the
 * constructor body moves the target, because it depends on the target's original position.
 */
#include "ScrollView.h"

#include <DisplayCommands.h>

namespace {

float BorderWidth(border_style border)
{
	return border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
}

}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
	bool horizontal, bool vertical, border_style border)
	:
	BView(FrameAround(target, horizontal, vertical, border), name, resizingMode, flags),
	fTarget(target),
	fHorizontal(horizontal),
	fVertical(vertical),
	fBorder(border)
{
	if (fTarget != nullptr) {
		const float inset = BorderWidth(border);
		// From here on the target's position is relative to this view, just inside the border.
		fTarget->MoveTo(inset, inset);
		AddChild(fTarget);
	}
}

BScrollView::~BScrollView() = default;

BRect BScrollView::FrameAround(BView* target, bool horizontal, bool vertical,
	border_style border)
{
	BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 0, 0);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	const float inset = BorderWidth(border);
	// Negative insets grow the frame. A target from (0, 0) to (100, 50) with a vertical bar and a
	// fancy border gives (-2, -2) to (116, 52).
	frame.InsetBy(-inset, -inset);
	return frame;
}

display::Command BScrollView::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return display::CreateScrollView{std::move(desc), fHorizontal,
		fVertical, int(BorderWidth(fBorder)), fBorder == B_FANCY_BORDER, int(B_V_SCROLL_BAR_WIDTH),
		int(B_H_SCROLL_BAR_HEIGHT)};
}
