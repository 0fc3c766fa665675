// MyWindow: the options window, the program's main window.
// Its controls hold the names, the number of titles, the style and the three
// modifiers; the flame button and a text drop turn them into a flame request on
// this window's thread. Closing it ends the program. It composes nothing itself.
#pragma once

#include <Window.h>

class MyWindow : public BWindow {
public:
	MyWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace);
	~MyWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
};
