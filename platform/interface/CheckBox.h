// BCheckBox: a box the user ticks and unticks, with a label beside it.
// The program relies on Value() being 1 while it is ticked and 0 otherwise, on it
// starting unticked, and on a tick by the user composing nothing by itself (it
// posts its message only if it was built with one). The label is its accessible
// name.
#pragma once

#include <Control.h>

class BCheckBox : public BControl {
public:
	BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BCheckBox() override;

	// Any value other than 0 ticks the box and is kept as 1.
	void SetValue(int32 value) override;

protected:
	display::Command CreateCommand() const override;
};
