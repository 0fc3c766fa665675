#include "AboutWindow.h"

#include <Bitmap.h>
#include <Message.h>
#include <StringView.h>
#include <View.h>

#include "MessageCodes.h"

namespace {

// How long each banner frame stands, in microseconds.
constexpr bigtime_t kFrameTime = 50000;

struct Credit {
	BRect frame;
	const char* text;
	rgb_color color;
};

const Credit kCredits[] = {
	{BRect(10, 110, 433, 135), "For BeOS", {255, 255, 255, 255}},
	{BRect(10, 140, 433, 165), "Dr. Dr. Tolvar Quist, WorldWide Exec. Coord. Dir",
		{0, 0, 255, 255}},
	{BRect(10, 170, 433, 195), "Dr. Brannoc Feld, Domestic Coord. Dir", {255, 0, 0, 255}},
};

}	// namespace

AboutWindow::AboutWindow(BBitmap** b)
	:
	BWindow(BRect(200, 200, 643, 400), "About Vexomat", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	pics(b),
	t(-1),
	back(nullptr),
	legal(nullptr)
{
	t = spawn_thread(thread_glue, "Timer thread", B_LOW_PRIORITY, this);

	back = new BView(BRect(0, 0, 443, 99), "hey-ho", B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW);
	// A screen reader names the banner by the word it shows and tells what it is.
	back->SetAccessibleName("Vexomat");
	back->SetAccessibleDescription("The program's name in white letters over moving flames");
	legal = new BView(Bounds(), "foo", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	legal->SetViewColor(0, 0, 0, 255);

	AddChild(legal);
	legal->AddChild(back);

	AddShortcut(B_ESCAPE, 0, new BMessage(B_QUIT_REQUESTED));

	for (const Credit& credit : kCredits) {
		BStringView* line = new BStringView(credit.frame, "", credit.text,
			B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
		line->SetFontSize(18);
		line->SetHighColor(credit.color);
		line->SetAlignment(B_ALIGN_CENTER);
		legal->AddChild(line);
	}
}

void AboutWindow::MessageReceived(BMessage* msg)
{
	if (msg->what != kMsgBannerFrame)
		return;
	const int32 index = msg->FindInt32("zibby");
	if (index < 0 || index > 4)
		return;
	back->SetViewBitmap(pics[index], B_FOLLOW_TOP | B_FOLLOW_LEFT, 0);
	back->Invalidate();
}

void AboutWindow::Show()
{
	// The test and the change happen under one hold of the lock, so that no Show or
	// Hide on another thread comes between them. Lock() fails only once the window
	// has quit: then there is nothing to show.
	if (!Lock())
		return;
	if (IsHidden()) {
		if (t >= 0)
			resume_thread(t);
		BWindow::Show();
	}
	Unlock();
}

void AboutWindow::Hide()
{
	if (!Lock())
		return;
	if (!IsHidden()) {
		if (t >= 0)
			suspend_thread(t);
		BWindow::Hide();
	}
	Unlock();
}

bool AboutWindow::QuitRequested()
{
	Hide();
	return false;
}

void AboutWindow::Quit()
{
	if (t >= 0)
		kill_thread(t);
	BWindow::Quit();
}

int32 AboutWindow::thread_glue(void* v)
{
	static_cast<AboutWindow*>(v)->TimerCode();
	return 1;
}

void AboutWindow::TimerCode()
{
	BMessage frame(kMsgBannerFrame);
	frame.AddInt32("zibby", 0);
	for (;;) {
		for (int32 i = 5; i >= 1; i--) {
			frame.ReplaceInt32("zibby", i - 1);
			PostMessage(&frame);
			snooze(kFrameTime);
		}
	}
}
