// BStringView: one line of text that is only shown, never edited.
// The program relies on the text, its alignment (B_ALIGN_CENTER), its font size
// and its high colour (the colour of the text), and on a string view taking its
// parent's view colour as its own when it is attached.
#pragma once

#include <String.h>
#include <View.h>

class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);

	void AttachedToWindow() override;

	void SetText(const char* text);
	const char* Text() const { return fText.String(); }
	void SetAlignment(alignment align);
	alignment Alignment() const { return fAlignment; }
	// A status line: assistive technology tells of each new text, politely, as it
	// does of a status bar's.
	void SetStatus(bool status);
	bool IsStatus() const { return fStatus; }

protected:
	display::Command CreateCommand() const override;

private:
	BString fText;
	alignment fAlignment = B_ALIGN_LEFT;
	bool fStatus = false;
};
