#include "MyTWindow.h"

#include <cstdio>

#include <View.h>

MyTWindow::MyTWindow(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspace)
	:
	BWindow(frame, title, type, flags, workspace)
{
	SetSizeLimits(300, 1024, 400, 1024);
	BView* back = new BView(Bounds(), "BackGround", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(216, 216, 216, 255);
	AddChild(back);
}

MyTWindow::~MyTWindow()
{
}

void MyTWindow::InsertText(const char* text)
{
	std::fputs("Insert Text\n", stdout);
	std::fflush(stdout);
	if (!Lock())
		return;
	fBody.SetTo(text);
	Unlock();
}

void MyTWindow::MessageReceived(BMessage* message)
{
	BWindow::MessageReceived(message);
}

void MyTWindow::Quit()
{
	BWindow::Quit();
}

bool MyTWindow::QuitRequested()
{
	Hide();
	return false;
}

void MyTWindow::FrameResized(float, float)
{
}
