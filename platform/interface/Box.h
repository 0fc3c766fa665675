// BBox: a labelled frame drawn around views.
// The program relies on the label (SetLabel), on B_FANCY_BORDER, and on a box
// being only a frame: views inside its frame that are its siblings, not its
// children, stay visible and take their clicks even when the box is attached after
// them. A box takes its parent's view colour when it is attached, like a string view.
#pragma once

#include <String.h>
#include <View.h>

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = nullptr,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
		border_style border = B_FANCY_BORDER);

	void AttachedToWindow() override;

	// Null removes the label.
	void SetLabel(const char* label);
	const char* Label() const { return fHasLabel ? fLabel.String() : nullptr; }
	void SetBorder(border_style border);
	border_style Border() const { return fBorder; }

protected:
	display::Command CreateCommand() const override;

private:
	BString fLabel;
	bool fHasLabel = false;
	border_style fBorder;
};
