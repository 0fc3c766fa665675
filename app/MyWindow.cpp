#include "MyWindow.h"

#include <Application.h>
#include <View.h>

#include "MessageCodes.h"

MyWindow::MyWindow(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspace)
	:
	BWindow(frame, title, type, flags, workspace)
{
	BView* back = new BView(Bounds(), "BackGround", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(216, 216, 216, 255);
	AddChild(back);
}

MyWindow::~MyWindow()
{
}

void MyWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgAbout:
			be_app->PostMessage(B_ABOUT_REQUESTED);
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

bool MyWindow::QuitRequested()
{
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}
