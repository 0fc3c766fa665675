// BRadioButton: one of a group of choices, of which exactly one is on.
// The radio buttons that share one parent view form one group: switching one on,
// by the user or with SetValue(1), switches its siblings off. The program relies
// on Value() being 1 for the button that is on and 0 for the others, and on a
// choice by the user composing nothing by itself. The label is its accessible name.
#pragma once

#include <Control.h>

class BRadioButton : public BControl {
public:
	BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BRadioButton() override;

	void MessageReceived(BMessage* message) override;
	// Any value other than 0 switches the button on (kept as 1) and its siblings off.
	void SetValue(int32 value) override;

protected:
	display::Command CreateCommand() const override;
	void ShowValueAgain() override;

private:
	void SwitchSiblingsOff();
};
