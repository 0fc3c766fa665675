/*
 * Lays out the mail form and turns it into a mail on request. InsertText brings text in on the
 * caller's thread under this window's lock, while the button and the shortcut post one message
 * that Send handles on the window's own thread. The body's text rectangle does not follow its
 * view, so it is computed anew after each resize and each replaced text.
 */
#include "MyTWindow.h"

#include <cstdio>
#include <memory>

#include <Alert.h>
#include <Button.h>
#include <Font.h>
#include <MailMessage.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>

#include "MessageCodes.h"

namespace {

// Fields of the mail form: label, initial text.
BTextControl* MakeField(float top, const char* label, const char* text)
{
	auto* field = new BTextControl(BRect(10, top, 290, top + 15), nullptr, label, text,
		nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	field->SetDivider(50);
	return field;
}

}

MyTWindow::MyTWindow(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspace)
	:
	BWindow(frame, title, type, flags, workspace)
{
	SetSizeLimits(300, 1024, 400, 1024);

	BView* back = new BView(Bounds(), "BackGround", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(216, 216, 216, 255);
	AddChild(back);

	To = MakeField(10, "To:", "someone@example.invalid");
	back->AddChild(To);
	Subject = MakeField(35, "Subject:", "Re: Your mail");
	back->AddChild(Subject);
	Cc = MakeField(60, "Cc:", "");
	back->AddChild(Cc);
	Bcc = MakeField(85, "Bcc:", "");
	back->AddChild(Bcc);

	back->AddChild(new BButton(BRect(10, 115, 60, 140), nullptr, "Send",
		new BMessage(kMsgSend), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));

	Txt_Ctl = new BTextView(BRect(0, 150, 286, 600), "text", BRect(0, 0, 0, 0), B_FOLLOW_ALL,
		B_WILL_DRAW | B_NAVIGABLE);
	Scroll_Ctl = new BScrollView("", Txt_Ctl, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER);
	// No label names the body on screen; a screen reader says what it is for.
	Txt_Ctl->SetAccessibleName("Message body");
	Txt_Ctl->SetStylable(false);

	// A default font under 14 is raised to 14 and a larger one is kept: 12 becomes 14, 18 stays.
	BFont font;
	Txt_Ctl->GetFontAndColor(0, &font, nullptr);
	if (font.Size() < 14) {
		font.SetSize(14);
		Txt_Ctl->SetFontAndColor(0, 0, &font, B_FONT_ALL, nullptr);
	}

	back->AddChild(Scroll_Ctl);
	ResetTextRect();
	// Ctrl+Return is the Send button's, wherever the focus is.
	AddShortcut(B_ENTER, B_COMMAND_KEY, new BMessage(kMsgSend));
}

void MyTWindow::MessageReceived(BMessage* message)
{
	if (message->what == kMsgSend) {
		Send();
		return;
	}
	BWindow::MessageReceived(message);
}

// The application keeps its pointer to this window and puts the next flame into it, so closing
// must not destroy it.
bool MyTWindow::QuitRequested()
{
	Hide();
	return false;
}

void MyTWindow::FrameResized(float width, float)
{
	// The fields follow only the left and top edges, so they are widened here: a width of 300
	// gives 280, which leaves MakeField's margin of 10 on both sides.
	for (BTextControl* field : {To, Subject, Cc, Bcc})
		field->ResizeTo(width - 20, 15);
	ResetTextRect();
}

void MyTWindow::InsertText(const char* text)
{
	std::fputs("Insert Text\n", stdout);
	std::fflush(stdout);
	if (!Lock())
		return;
	Txt_Ctl->SetText(text, nullptr);
	ResetTextRect();
	Unlock();
}

void MyTWindow::ResetTextRect()
{
	// Bounds of (0, 0, 286, 450) give a text rectangle of (4, 2, 282, 448).
	BRect rect = Txt_Ctl->Bounds();
	rect.left += 4;
	rect.right -= 4;
	rect.top += 2;
	rect.bottom -= 2;
	Txt_Ctl->SetTextRect(rect);
}

void MyTWindow::Send()
{
	const char* to = To->Text();
	if (to == nullptr || *to == '\0') {
		(new BAlert("", "Hey Asshole(tm) - try entering a \"To\" address.", "Ok", nullptr,
			nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT))->Go();
		return;
	}
	// Go() waits for the answer and returns the button's index: Yes is 0, so No leaves without
	// sending.
	if ((new BAlert("", "Are you SURE you want to send this?", "Yes", "No", nullptr,
			B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go() != 0)
		return;

	auto mail = std::make_unique<BMailMessage>();
	mail->AddHeaderField("To: ", to, false);
	// Only filled fields become headers: with the initial texts, Subject is added and Cc and Bcc
	// are left out.
	const struct {
		const char* name;
		BTextControl* field;
	} optional[] = {{"Subject: ", Subject}, {"Cc: ", Cc}, {"Bcc: ", Bcc}};
	for (const auto& [name, field] : optional) {
		const char* text = field->Text();
		if (text != nullptr && *text != '\0')
			mail->AddHeaderField(name, text, false);
	}
	mail->AddContent(Txt_Ctl->Text(), Txt_Ctl->TextLength(), B_ISO1_CONVERSION, false);
	if (mail->Send(false, false) != B_OK) {
		(new BAlert("", "Error: Unable to send mail.", "What a drag", nullptr, nullptr,
			B_WIDTH_AS_USUAL, B_STOP_ALERT))->Go();
	}
}
