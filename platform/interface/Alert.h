// BAlert: a modal question with up to three buttons.
// The program relies on the text, the button labels (button 0 leftmost, the last
// one rightmost and the default), B_WIDTH_AS_USUAL, B_STOP_ALERT and
// B_WARNING_ALERT, and on Go(): called on a window's thread, it blocks that thread
// (which keeps its lock) until the user presses a button, returns the button's index
// and deletes the alert. The alert is modal for that window only; the display and
// the other windows go on. The rightmost button has the focus first; Tab and
// Shift+Tab move between the buttons, Enter and Space press the one with the
// focus, Escape the rightmost (the one that cancels). Once the application is quitting, every pending and every
// later Go() returns -1 at once: quitting never confirms anything.
// Go() on the application thread, which runs the display and so could never see
// the answer, deletes the alert and returns B_NOT_ALLOWED at once.
#pragma once

#include <string>
#include <vector>

#include <SupportDefs.h>

enum alert_type : uint32 {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

enum button_width : uint32 {
	B_WIDTH_AS_USUAL = 0,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL,
};

class BAlert {
public:
	BAlert(const char* title, const char* text, const char* button0,
		const char* button1 = nullptr, const char* button2 = nullptr,
		button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
	BAlert(const BAlert&) = delete;
	BAlert& operator=(const BAlert&) = delete;

	// Blocks until a button is pressed; its index, or -1 when the application quits
	// (B_NOT_ALLOWED at once on the application thread). Deletes the alert.
	int32 Go();

	const char* Text() const { return fText.c_str(); }
	alert_type Type() const { return fType; }

private:
	std::string fTitle;
	std::string fText;
	std::vector<std::string> fButtons;
	button_width fWidth;
	alert_type fType;
};
