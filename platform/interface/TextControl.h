// BTextControl: a labelled one-line text field.
// The program relies on the label, on the initial text, on Text() giving what the
// user typed (under the window's lock), on SetText, on SetDivider (the label takes
// the first `divider` pixels, the field the rest) and on ResizeTo. When it has a
// message, the control posts it when the user presses Enter in the field or leaves
// a field whose text they changed. Enter also reaches the window's default button.
// The text is kept here; each edit of the user comes back as the field's whole
// text with the generation of the text it was made to (SetText starts a new one,
// and an edit made to an older text is dropped). HideTyping(true) makes it a
// password field: the screen shows a mask, and the typed text reaches only Text().
#pragma once

#include <Control.h>
#include <String.h>

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextControl() override;

	void MessageReceived(BMessage* message) override;

	virtual void SetText(const char* text);
	// Never null.
	const char* Text() const { return fText.String(); }
	int32 TextLength() const { return fText.Length(); }

	virtual void SetDivider(float divider);
	float Divider() const { return fDivider; }

	void HideTyping(bool hide);
	bool IsTypingHidden() const { return fHideTyping; }

protected:
	display::Command CreateCommand() const override;

private:
	BString fText;
	float fDivider;
	uint32 fGeneration = 0;
	bool fHideTyping = false;
};
