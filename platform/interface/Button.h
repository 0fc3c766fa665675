// BButton: a push button with a label that posts its message when pressed.
// The program relies on the label, on the message (owned by the button) being
// posted to the window when the user clicks the button or presses Space on it, and
// on MakeDefault(true) making it the window's default button, which Enter presses.
#pragma once

#include <Control.h>

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BButton() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;

	// true: Enter in the window presses this button; false: it no longer does.
	virtual void MakeDefault(bool flag);
	bool IsDefault() const { return fDefault; }

protected:
	display::Command CreateCommand() const override;

private:
	void SendDefault() const;

	bool fDefault = false;
};
