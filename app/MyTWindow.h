// MyTWindow: the composer window, where each flame lands and from where it is sent.
// It shows To, Subject, Cc and Bcc fields and a Send button above the scrolling,
// editable body. InsertText replaces the whole body from any thread; Send asks for
// confirmation and hands the fields and the body to the mail kit; the close box only
// hides the window. It does not compose flames.
#pragma once

#include <Window.h>

class BScrollView;
class BTextControl;
class BTextView;

class MyTWindow : public BWindow {
public:
	MyTWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace);

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void FrameResized(float width, float height) override;

	// Replaces the whole body with a copy of text; takes the window's lock itself.
	void InsertText(const char* text);

	BTextView* Txt_Ctl;
	BScrollView* Scroll_Ctl;
	BTextControl* To;
	BTextControl* Cc;
	BTextControl* Bcc;
	BTextControl* Subject;

private:
	void ResetTextRect();
	void Send();
};
