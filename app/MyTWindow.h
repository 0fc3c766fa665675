// MyTWindow: the composer window, where each flame lands and from where it is sent.
// InsertText replaces the whole body from any thread; the close box only hides the
// window. It does not compose flames.
#pragma once

#include <String.h>
#include <Window.h>

class MyTWindow : public BWindow {
public:
	MyTWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace);
	~MyTWindow() override;

	// Replaces the whole body with a copy of text; takes the window's lock itself.
	void InsertText(const char* text);
	// The body as it stands; the caller holds the window's lock.
	const char* Body() const { return fBody.String(); }

	void MessageReceived(BMessage* message) override;
	void Quit() override;
	bool QuitRequested() override;
	void FrameResized(float width, float height) override;

private:
	BString fBody;
};
