// BTextView: an editable, scrolling text area; here always one font for the whole
// text.
// The program relies on SetText replacing the whole text with a copy, on Text() and
// TextLength() giving what the user sees (the user's edits included), on the text
// wrapping at the right edge of the text rectangle (SetTextRect; no horizontal
// scrolling), on SetStylable(false), and on GetFontAndColor/SetFontAndColor with
// B_FONT_ALL, whose size is in pixels. The text is always valid UTF-8: bytes of a
// given text that are not are taken as the Latin-1 character of that byte.
//
// The user edits on screen; each edit comes back as a small change (where, how much
// was removed, what was inserted), never as the whole text, and is applied to the
// text kept here under the window's lock. SetText starts a new generation: a change
// the user made to an older text is dropped (it was made to a text that is gone).
#pragma once

#include <memory>

#include <Font.h>
#include <View.h>

struct text_run_array;

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextView() override;

	void MessageReceived(BMessage* message) override;

	// Style runs are not kept (the view is never stylable here).
	void SetText(const char* text, const text_run_array* runs = nullptr);
	void SetText(const char* text, int32 length, const text_run_array* runs = nullptr);
	// Valid until the text changes; never null.
	const char* Text() const;
	// In bytes.
	int32 TextLength() const;

	// In the view's coordinates; lines wrap at its right edge.
	void SetTextRect(BRect rect);
	BRect TextRect() const { return fTextRect; }

	void SetStylable(bool stylable) { fStylable = stylable; }
	bool IsStylable() const { return fStylable; }
	void MakeEditable(bool editable = true);

	// The font and colour (the view's high colour) of the text at offset; either
	// pointer may be null.
	void GetFontAndColor(int32 offset, BFont* font, rgb_color* color = nullptr) const;
	// Applies to the whole text, and to all text put in later: the view is not
	// stylable. mode says what is taken from font (B_FONT_ALL, B_FONT_SIZE, ...).
	void SetFontAndColor(const BFont* font, uint32 mode = B_FONT_ALL,
		const rgb_color* color = nullptr);
	void SetFontAndColor(int32 start, int32 end, const BFont* font, uint32 mode = B_FONT_ALL,
		const rgb_color* color = nullptr);

protected:
	display::Command CreateCommand() const override;

private:
	class Buffer;

	std::unique_ptr<Buffer> fBuffer;
	BRect fTextRect;
	BFont fFont;
	uint32 fGeneration = 0;
	bool fStylable = true;
	bool fEditable = true;
};
