// AboutWindow: the banner animated from the five decoded frames, above three
// credit lines. A timer thread of its own posts one frame message every 50 ms while
// the window is on screen, and is suspended while it is hidden. The window borrows
// the frames; it never releases them.
#pragma once

#include <OS.h>
#include <Window.h>

class BBitmap;

class AboutWindow : public BWindow {
public:
	explicit AboutWindow(BBitmap** b);

	void MessageReceived(BMessage* msg) override;
	void Quit() override;
	bool QuitRequested() override;
	void Show() override;
	void Hide() override;

private:
	static int32 thread_glue(void* v);
	void TimerCode();

	BBitmap** pics;
	thread_id t;
	BView* back;
	BView* legal;
};
