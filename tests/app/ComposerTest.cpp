// The composer window as the user meets it: its form and body, editing through the
// display, the Send procedure with its alerts against a real SMTP server on
// loopback, the close box, resizing, and the hand-over of every flame.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Alert.h>
#include <AlertTestInput.h>
#include <AppPrivate.h>
#include <Button.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <TextView.h>

#include "AppTest.h"
#include "ComposerTestSupport.h"
#include "MailSettings.h"
#include "MailTestSupport.h"
#include "OptionState.h"

using namespace apptest;

namespace {

std::string Body()
{
	return Locked([](MyTWindow* w) { return std::string(w->Txt_Ctl->Text()); });
}

std::string FieldText(BTextControl* MyTWindow::*field)
{
	return Locked([field](MyTWindow* w) { return std::string((w->*field)->Text()); });
}

uint32 FieldView(BTextControl* MyTWindow::*field)
{
	return Locked([field](MyTWindow* w) { return (w->*field)->DisplayId(); });
}

void Flame()
{
	my_app->Flame(0, "Bob", "Al", 0, 0, nullptr);
}

void ShowComposer()
{
	Flame();
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(ComposerId()); },
		"the composer on screen"));
}

// Clears a field or the body by selecting all of it and deleting it.
void ClearByKeys(uint32 view)
{
	ASSERT_TRUE(TypeText(view, ""));
	ASSERT_TRUE(PressKey(ComposerId(), Key::A, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Delete));
}

uint32 BodyView()
{
	return Locked([](MyTWindow* w) { return w->Txt_Ctl->DisplayId(); });
}

}	// namespace

TEST(Composer, FormAndBodyAsBuilt)
{
	ShowComposer();
	const struct {
		BTextControl* MyTWindow::*field;
		BRect frame;
		const char* label;
		const char* text;
	} fields[] = {
		{&MyTWindow::To, BRect(10, 10, 290, 25), "To:", "someone@example.invalid"},
		{&MyTWindow::Subject, BRect(10, 35, 290, 50), "Subject:", "Re: Your mail"},
		{&MyTWindow::Cc, BRect(10, 60, 290, 75), "Cc:", ""},
		{&MyTWindow::Bcc, BRect(10, 85, 290, 100), "Bcc:", ""},
	};
	for (const auto& row : fields) {
		Locked([&](MyTWindow* w) {
			BTextControl* field = w->*row.field;
			EXPECT_EQ(field->Frame(), row.frame) << row.label;
			EXPECT_STREQ(field->Label(), row.label);
			EXPECT_STREQ(field->Text(), row.text);
			EXPECT_EQ(field->Divider(), 50) << row.label;
			EXPECT_EQ(field->Name(), nullptr) << row.label;
			return 0;
		});
		EXPECT_EQ(WidgetText(FieldView(row.field)), row.text);
		EXPECT_EQ(WidgetFrame(FieldView(row.field)), row.frame) << row.label;
	}
	EXPECT_EQ(WidgetText(SendButton()), "Send");
	EXPECT_EQ(WidgetFrame(SendButton()), BRect(10, 115, 60, 140));

	Locked([](MyTWindow* w) {
		EXPECT_EQ(w->Txt_Ctl->Frame(), BRect(2, 2, 288, 452));
		EXPECT_STREQ(w->Txt_Ctl->Name(), "text");
		EXPECT_EQ(w->Txt_Ctl->TextRect(), BRect(4, 2, 282, 448));
		EXPECT_FALSE(w->Txt_Ctl->IsStylable());
		EXPECT_EQ(w->Txt_Ctl->Parent(), w->Scroll_Ctl);
		EXPECT_EQ(w->Scroll_Ctl->Frame(), BRect(-2, 148, 302, 602));
		EXPECT_STREQ(w->Scroll_Ctl->Name(), "");
		BView* back = w->FindView("BackGround");
		EXPECT_EQ(back->ChildAt(back->CountChildren() - 1), w->Scroll_Ctl);
		BFont font;
		w->Txt_Ctl->GetFontAndColor(0, &font);
		EXPECT_EQ(font.Size(), 14);
		return 0;
	});
	// In window coordinates the body ends at the bottom edge and leaves the
	// rightmost 14 pixels to the scroll bar.
	EXPECT_EQ(WidgetFrame(BodyView()), BRect(0, 150, 286, 600));
	EXPECT_EQ(WidgetFontPixelSize(BodyView()), 14);

	if (const char* shot = std::getenv("VEXOMAT_COMPOSER_SHOT")) {
		EXPECT_TRUE(Grab(ComposerId(), shot));
	}
}

TEST(Composer, EditsReachTheBodyAsTheScreenShowsThem)
{
	ShowComposer();
	const uint32 body = BodyView();
	ClearByKeys(body);
	const BRect frame = WidgetFrame(body);
	const BPoint below(frame.left + 40, frame.bottom - 20);
	// Characters of one, two, three and four UTF-8 bytes (the last two UTF-16 units),
	// edited in the middle by keys.
	ASSERT_TRUE(DropText(ComposerId(), below, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"));
	ASSERT_TRUE(PressKey(ComposerId(), Key::End, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Left));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Left));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Backspace));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Enter));
	ASSERT_TRUE(TypeText(body, "x"));
	ASSERT_TRUE(DropText(ComposerId(), below, "\xf0\x9f\x98\x80"));
	ASSERT_TRUE(PressKey(ComposerId(), Key::End, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Backspace));
	ASSERT_TRUE(TypeText(body, "!"));
	const std::string expected = "a\xc3\xa9\nx\xf0\x9f\x98\x80z!";
	EXPECT_EQ(WidgetText(body), expected);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return Body() == expected; },
		"the composer's body")) << Body();

	// Cut all, paste it twice, undo the second paste.
	ASSERT_TRUE(PressKey(ComposerId(), Key::A, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::X, kControl));
	EXPECT_TRUE(EventuallyOnDisplay([] { return Body().empty(); }, "the composer's body"));
	ASSERT_TRUE(PressKey(ComposerId(), Key::V, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::V, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Z, kControl));
	EXPECT_EQ(WidgetText(body), expected);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return Body() == expected; },
		"the composer's body")) << Body();
	EXPECT_EQ(Locked([](MyTWindow* w) { return w->Txt_Ctl->TextLength(); }),
		int32(expected.size()));
}

TEST(Composer, TypingMadeToAReplacedTextIsDropped)
{
	ShowComposer();
	const uint32 body = BodyView();
	// The window's thread cannot take the typing in while the test holds its lock;
	// the body is replaced before it can.
	ASSERT_TRUE(Composer()->Lock());
	ASSERT_TRUE(TypeText(body, "typed into the old text"));
	Composer()->InsertText("the new flame");
	Composer()->Unlock();
	EXPECT_TRUE(EventuallyOnDisplay([&] { return WidgetText(body) == "the new flame"; },
		"the body on screen"));
	EXPECT_EQ(Body(), "the new flame");
	ASSERT_TRUE(PressKey(ComposerId(), Key::End, kControl));
	ASSERT_TRUE(TypeText(body, "!"));
	EXPECT_TRUE(EventuallyOnDisplay([] { return Body() == "the new flame!"; },
		"the composer's body")) << Body();
}

TEST(Composer, LineEndsOfEveryKindShowAndStayAsTheScreenBreaksTheLines)
{
	// The screen breaks a line at a CR LF pair, a lone CR and an LF alike; the body
	// keeps each as one LF, so that typing lands where it is typed and what is sent
	// is what shows.
	ShowComposer();
	const uint32 body = BodyView();
	Composer()->InsertText("one\r\ntwo\rthree\n\r\nfour");
	const std::string shown = "one\ntwo\nthree\n\nfour";
	EXPECT_EQ(Body(), shown);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return WidgetText(body) == shown; },
		"the body on screen")) << WidgetText(body);
	ASSERT_TRUE(TypeText(body, ""));
	ASSERT_TRUE(PressKey(ComposerId(), Key::End, kControl));
	ASSERT_TRUE(TypeText(body, "!"));
	EXPECT_TRUE(EventuallyOnDisplay([&] { return Body() == shown + "!"; },
		"the composer's body")) << Body();
	EXPECT_EQ(WidgetText(body), shown + "!");
}

TEST(Composer, DroppedBytesShowAndStayAsLatin1WhereTheyAreNotUtf8)
{
	ShowComposer();
	const uint32 body = BodyView();
	ClearByKeys(body);
	ASSERT_TRUE(EventuallyOnDisplay([] { return Body().empty(); }, "the composer's body"));
	const BRect frame = WidgetFrame(body);
	ASSERT_TRUE(Drop(ComposerId(), BPoint(frame.left + 40, frame.top + 40),
		{{"text/plain", "caf\xe9 \xc3\xa9t\xe9"}}));
	const std::string expected = "caf\xc3\xa9 \xc3\xa9t\xc3\xa9";
	EXPECT_EQ(WidgetText(body), expected);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return Body() == expected; },
		"the composer's body")) << Body();

	// Text the program puts in is made valid the same way.
	Composer()->InsertText("na\xefve");
	EXPECT_EQ(Body(), "na\xc3\xafve");
	EXPECT_TRUE(EventuallyOnDisplay([&] { return WidgetText(body) == "na\xc3\xafve"; },
		"the body on screen"));
}

namespace {

// A loopback SMTP server that the composer sends to for one test.
class MailSetup {
public:
	explicit MailSetup(ServerOptions options = {}) : fServer(options)
	{
		fEnv.Set("VEXOMAT_SMTP_URL", fServer.Url());
		fEnv.Set("VEXOMAT_MAIL_FROM", "flamer@example.org");
		fEnv.Set("VEXOMAT_SMTP_TIMEOUT", "20");
	}

	SmtpServer& Server() { return fServer; }
	ScopedEnv& Env() { return fEnv; }

private:
	SmtpServer fServer;
	ScopedEnv fEnv;
};

void SetField(BTextControl* MyTWindow::*field, const std::string& text)
{
	const uint32 view = FieldView(field);
	ClearByKeys(view);
	if (!text.empty()) {
		ASSERT_TRUE(TypeText(view, text));
	}
	ASSERT_TRUE(EventuallyOnDisplay([&] { return FieldText(field) == text; },
		"the field's text")) << FieldText(field);
}

// Once the window's thread has finished the message it was handling.
void WaitUntilIdle()
{
	ASSERT_TRUE(Composer()->Lock());
	Composer()->Unlock();
}

}	// namespace

TEST(Composer, AnEmptyToGetsTheStopAlertAndABlankToPasses)
{
	MailSetup mail;
	ASSERT_TRUE(mail.Server().Running());
	ShowComposer();
	SetField(&MyTWindow::To, "");
	PressSend();
	ASSERT_TRUE(WaitForAlert());
	EXPECT_EQ(AlertText(ComposerId()), "Hey Asshole(tm) - try entering a \"To\" address.");
	EXPECT_EQ(AlertButtons(ComposerId()), std::vector<std::string>{"Ok"});
	EXPECT_EQ(AlertFocusedButton(ComposerId()), 0);
	ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Enter));
	ASSERT_TRUE(WaitForNoAlert());

	// Only emptiness is refused: a blank goes on to the confirmation.
	SetField(&MyTWindow::To, " ");
	PressSend();
	ASSERT_TRUE(WaitForAlert());
	EXPECT_EQ(AlertText(ComposerId()), "Are you SURE you want to send this?");
	ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Escape));
	ASSERT_TRUE(WaitForNoAlert());
	WaitUntilIdle();
	EXPECT_TRUE(mail.Server().Received().empty());
}

TEST(Composer, AnAlertThatEndsLeavesNothingWaitingForTheQuit)
{
	ShowComposer();
	const std::string to = FieldText(&MyTWindow::To);
	SetField(&MyTWindow::To, "");
	const int32 before = BPrivate::CountApplicationQuitHooks();
	for (int round = 0; round < 3; round++) {
		PressSend();
		ASSERT_TRUE(WaitForAlert()) << round;
		EXPECT_EQ(BPrivate::CountApplicationQuitHooks(), before + 1) << round;
		ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Enter)) << round;
		ASSERT_TRUE(WaitForNoAlert()) << round;
		EXPECT_TRUE(EventuallyOnDisplay([&] { return BPrivate::CountApplicationQuitHooks() == before; },
			"the alert's quit hook to go"))
			<< "round " << round << ": " << BPrivate::CountApplicationQuitHooks()
			<< " hooks, " << before << " before";
	}
	SetField(&MyTWindow::To, to);
}

TEST(Composer, AnAlertRunOnTheDisplaysThreadFailsAtOnce)
{
	// The display runs on the application thread, so nothing could answer there.
	auto result = std::async(std::launch::async, [] {
		int32 index = 0;
		OnMain([&] { index = (new BAlert("", "Nobody sees me", "Ok"))->Go(); });
		return index;
	});
	// Without display round trips: a Go() that waits holds the display's thread.
	ASSERT_TRUE(Eventually([&] {
		return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
	}, "Go() on the application thread to return"));
	EXPECT_EQ(result.get(), B_NOT_ALLOWED);
	EXPECT_FALSE(HasAlert(0));
}

TEST(Composer, TheConfirmationSendsOnlyOnYes)
{
	MailSetup mail;
	ASSERT_TRUE(mail.Server().Running());
	ShowComposer();
	SetField(&MyTWindow::To, "victim@example.org");
	SetField(&MyTWindow::Cc, "copy@example.org");
	SetField(&MyTWindow::Bcc, "hidden@example.org");
	const std::string body = Body();
	ASSERT_FALSE(body.empty());

	// Enter and Escape both press "No", the rightmost button, which has the focus.
	for (Key key : {Key::Enter, Key::Escape}) {
		PressSend();
		ASSERT_TRUE(WaitForAlert());
		EXPECT_EQ(AlertText(ComposerId()), "Are you SURE you want to send this?");
		EXPECT_EQ(AlertButtons(ComposerId()), (std::vector<std::string>{"Yes", "No"}));
		EXPECT_EQ(AlertFocusedButton(ComposerId()), 1);
		ASSERT_TRUE(PressAlertKey(ComposerId(), key));
		ASSERT_TRUE(WaitForNoAlert());
		WaitUntilIdle();
		EXPECT_TRUE(mail.Server().Received().empty());
	}

	PressSend();
	ASSERT_TRUE(WaitForAlert());
	ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Tab));
	EXPECT_EQ(AlertFocusedButton(ComposerId()), 0);
	ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Backtab));
	EXPECT_EQ(AlertFocusedButton(ComposerId()), 1);
	ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Tab));
	ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Space));
	ASSERT_TRUE(EventuallyOnDisplay([&] { return mail.Server().Received().size() == 1; },
		"the server to receive the mail"));
	WaitUntilIdle();
	EXPECT_FALSE(HasAlert(ComposerId())) << "success is silent";

	const ReceivedMail received = mail.Server().Received().front();
	EXPECT_EQ(received.body, body);
	EXPECT_EQ(header_value(received.data, "To"), "victim@example.org");
	EXPECT_EQ(header_value(received.data, "Cc"), "copy@example.org");
	EXPECT_EQ(header_value(received.data, "Subject"), "Re: Your mail");
	EXPECT_EQ(header_value(received.data, "Bcc"), std::nullopt);
	EXPECT_EQ(received.data.find("hidden@example.org"), std::string::npos);
	EXPECT_EQ(received.recipients, (std::vector<std::string>{"victim@example.org",
		"copy@example.org", "hidden@example.org"}));
	EXPECT_TRUE(IsOnScreen(ComposerId()));
	EXPECT_EQ(Body(), body);
}

TEST(Composer, WithoutVariablesAFlameGoesOutThroughTheAccountInTheFile)
{
	// As started from the menu: no VEXOMAT_* variables, the account in the file.
	SmtpServer server;
	ASSERT_TRUE(server.Running());
	TempDir home;
	ScopedEnv env;
	use_private_home(env, home.Path());
	for (const char* variable : {"VEXOMAT_SMTP_URL", "VEXOMAT_MAIL_FROM", "VEXOMAT_SMTP_TIMEOUT",
			"VEXOMAT_SENDMAIL"})
		env.Set(variable, std::nullopt);
	env.Set("XDG_CONFIG_HOME", home.Path() + "/config");
	MailAccount account;
	account.server = server.Url();
	account.from = "Menu Flamer <menu@example.org>";
	account.timeout = "20";
	account.sendmail = "/bin/false";	// must not be used
	std::vector<MailSettingError> errors;
	ASSERT_TRUE(MailSettingsFile::Save(home.Path() + "/config/vexomat/mail.conf", account,
		&errors));

	ShowComposer();
	SetField(&MyTWindow::To, "victim@example.org");
	const std::string body = Body();
	PressSend();
	ASSERT_TRUE(WaitForAlert());
	ASSERT_TRUE(ClickAlertButton(ComposerId(), 0));
	ASSERT_TRUE(EventuallyOnDisplay([&] { return server.Received().size() == 1; },
		"the server to receive the mail"));
	WaitUntilIdle();
	EXPECT_FALSE(HasAlert(ComposerId())) << "success is silent";
	const ReceivedMail received = server.Received().front();
	EXPECT_EQ(received.sender, "menu@example.org");
	EXPECT_EQ(header_value(received.data, "From"), "Menu Flamer <menu@example.org>");
	EXPECT_EQ(received.recipients, std::vector<std::string>{"victim@example.org"});
	EXPECT_EQ(received.body, body);
}

TEST(Composer, AFailingSendShowsOneAlertAndChangesNothing)
{
	MailSetup mail;
	// Refused on both attempts: nothing started beside the test can answer there.
	const RefusingPort refusing;
	ASSERT_NE(refusing.Number(), 0);
	mail.Env().Set("VEXOMAT_SMTP_URL", "smtp://127.0.0.1:" + std::to_string(refusing.Number()));
	ShowComposer();
	SetField(&MyTWindow::Subject, "Your conduct");
	const std::string body = Body();

	for (int attempt = 0; attempt < 2; attempt++) {
		PressSend();
		ASSERT_TRUE(WaitForAlert());
		ASSERT_TRUE(ClickAlertButton(ComposerId(), 0));
		ASSERT_TRUE(EventuallyOnDisplay([] {
			return AlertText(ComposerId()) == "Error: Unable to send mail.";
		}, "the error alert"));
		EXPECT_EQ(AlertButtons(ComposerId()), std::vector<std::string>{"What a drag"});
		ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Space));
		ASSERT_TRUE(WaitForNoAlert());
		WaitUntilIdle();
		EXPECT_FALSE(HasAlert(ComposerId()));
		EXPECT_TRUE(IsOnScreen(ComposerId()));
		EXPECT_EQ(Body(), body);
		EXPECT_EQ(WidgetText(BodyView()), body);
		EXPECT_EQ(FieldText(&MyTWindow::To), "someone@example.invalid");
		EXPECT_EQ(FieldText(&MyTWindow::Subject), "Your conduct");
	}
}

TEST(Composer, TheCloseBoxHidesAndTheNextFlameShowsTheFormAsLeft)
{
	ShowComposer();
	SetField(&MyTWindow::Subject, "About your post");
	SetField(&MyTWindow::Cc, "boss@example.org");
	ASSERT_TRUE(CloseBox(ComposerId()));
	ASSERT_TRUE(EventuallyOnDisplay([] { return !IsOnScreen(ComposerId()); },
		"the composer off screen"));
	EXPECT_TRUE(IsHidden(Composer()));
	EXPECT_TRUE(IsOnScreen(Options()->DisplayId())) << "the application keeps running";

	// A body replaced while hidden stays hidden.
	Composer()->InsertText("while hidden");
	EXPECT_EQ(Body(), "while hidden");
	WaitUntilIdle();
	EXPECT_TRUE(IsHidden(Composer()));
	EXPECT_FALSE(IsOnScreen(ComposerId()));

	Flame();
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(ComposerId()); },
		"the composer on screen"));
	EXPECT_NE(Body(), "while hidden");
	EXPECT_FALSE(Body().empty());
	EXPECT_EQ(FieldText(&MyTWindow::Subject), "About your post");
	EXPECT_EQ(WidgetText(FieldView(&MyTWindow::Subject)), "About your post");
	EXPECT_EQ(FieldText(&MyTWindow::Cc), "boss@example.org");
	EXPECT_EQ(FieldText(&MyTWindow::To), "someone@example.invalid");
}

TEST(Composer, EveryFlameWritesTwoInsertTextLines)
{
	TempDir dir;
	const std::string path = dir.Path() + "/stdout";
	const int capture = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
	ASSERT_GE(capture, 0);
	std::fflush(stdout);
	const int saved = dup(1);
	dup2(capture, 1);
	Flame();
	Flame();
	std::fflush(stdout);
	dup2(saved, 1);
	close(saved);
	close(capture);
	EXPECT_EQ(read_file(path), "Insert Text\nInsert Text\nInsert Text\nInsert Text\n");
}

TEST(Composer, ResizingKeepsTheFieldsTwentyPixelsNarrowerWithinTheLimits)
{
	ShowComposer();
	const struct {
		int width, height;	// asked for, in pixels
		float expectedWidth, expectedHeight;	// Width(), Height()
	} cases[] = {
		{501, 701, 500, 700},
		{100, 100, 300, 400},
		{2000, 2000, 1024, 1024},
		{301, 1025, 300, 1024},
	};
	for (const auto& c : cases) {
		ASSERT_TRUE(Resize(ComposerId(), c.width, c.height));
		ASSERT_TRUE(EventuallyOnDisplay([&] {
			return Locked([&](MyTWindow* w) {
				return w->Bounds() == BRect(0, 0, c.expectedWidth, c.expectedHeight);
			});
		}, "the composer's bounds")) << c.width << "x" << c.height;
		Locked([&](MyTWindow* w) {
			for (BTextControl* field : {w->To, w->Subject, w->Cc, w->Bcc}) {
				EXPECT_EQ(field->Frame().left, 10);
				EXPECT_EQ(field->Frame().Width(), c.expectedWidth - 20) << field->Label();
				EXPECT_EQ(field->Frame().Height(), 15) << field->Label();
			}
			BRect textRect = w->Txt_Ctl->Bounds();
			textRect.InsetBy(4, 2);
			EXPECT_EQ(w->Txt_Ctl->TextRect(), textRect);
			return 0;
		});
		const BRect to = WidgetFrame(FieldView(&MyTWindow::To));
		EXPECT_EQ(to.right, c.expectedWidth - 10) << c.width;
		EXPECT_EQ(WidgetFrame(SendButton()), BRect(10, 115, 60, 140));
		EXPECT_EQ(WidgetFrame(BodyView()).bottom, c.expectedHeight);
	}
}

TEST(Composer, EveryFlameMovesAndShowsTheWindowOnlyWhileHidden)
{
	// Hidden twice over (once from the start): one flame shows it.
	Composer()->Hide();
	Composer()->SetWorkspaces(2);
	Flame();
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(ComposerId()); },
		"the composer on screen"));
	EXPECT_FALSE(IsHidden(Composer()));
	EXPECT_EQ(Composer()->Workspaces(), uint32(B_CURRENT_WORKSPACE));

	// Already on screen: no further Show, so one Hide hides it again.
	Flame();
	Composer()->Hide();
	EXPECT_TRUE(IsHidden(Composer()));
	EXPECT_TRUE(EventuallyOnDisplay([] { return !IsOnScreen(ComposerId()); },
		"the composer off screen"));
}

TEST(Composer, AFlameForAMebibyteOfOneWordShowsWithoutStallingTheScreen)
{
	// A pasted name without a blank: laid out word by word it would keep the
	// display busy for minutes; the screen must show it and answer again at once.
	// It is the sender's: every Educated end signs with it, while an intro may
	// leave out the target.
	const std::string sender(std::size_t(1) << 20, 'x');
	my_app->Flame(0, "Bob", sender.c_str(), 0, 0, nullptr);
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(ComposerId()); },
		"the composer on screen"));
	const std::string shown = WidgetText(BodyView());
	EXPECT_NE(shown.find(sender), std::string::npos);
	EXPECT_EQ(shown, Body());
}

TEST(Composer, AVeryLongLineShowsWholeAndEditsAcrossItsCutsReachTheBodyAsTyped)
{
	ShowComposer();
	const uint32 body = BodyView();
	// One line of words, longer than the screen lays out as one paragraph.
	std::string words;
	while (words.size() < (std::size_t(1) << 20))
		words += "quite a lot of words without a single line break ";
	Composer()->InsertText(words.c_str());
	EXPECT_TRUE(EventuallyOnDisplay([&] { return WidgetText(body) == words; },
		"the body on screen"));
	EXPECT_EQ(Body(), words);

	// One long word: cut every 4096 characters. Deleting and typing at the first
	// cut works as in any text: Delete takes the character after it, Backspace the
	// one before it, whichever side of the cut the caret stands on.
	std::string line;
	for (int i = 0; i < 20000; i++)
		line += char('0' + i % 10);
	Composer()->InsertText(line.c_str());
	ASSERT_TRUE(EventuallyOnDisplay([&] { return WidgetText(body) == line; },
		"the body on screen"));
	ASSERT_TRUE(TypeText(body, ""));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Home, kControl));
	for (int i = 0; i < 4096; i++)
		ASSERT_TRUE(PressKey(ComposerId(), Key::Right));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Delete));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Backspace));
	ASSERT_TRUE(TypeText(body, "Z"));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Right));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Backspace));
	ASSERT_TRUE(TypeText(body, "Y"));
	const std::string expected = line.substr(0, 4095) + "Y" + line.substr(4097);
	EXPECT_EQ(WidgetText(body), expected);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return Body() == expected; }, "the composer's body"));
	EXPECT_EQ(Body().size(), expected.size());
}

TEST(Composer, ByKeysAloneEnterPressesTheFocusedButtonAndCtrlReturnIsSend)
{
	MailSetup mail;
	ASSERT_TRUE(mail.Server().Running());
	ShowComposer();
	SetField(&MyTWindow::To, "victim@example.org");
	const std::string body = Body();
	ASSERT_FALSE(body.empty());
	ASSERT_TRUE(TypeText(BodyView(), ""));

	// Ctrl+Return in the body asks as Send does; No has the focus, so Enter at
	// once sends nothing.
	ASSERT_TRUE(PressKey(ComposerId(), Key::Enter, kControl));
	ASSERT_TRUE(WaitForAlert());
	EXPECT_EQ(AlertText(ComposerId()), "Are you SURE you want to send this?");
	EXPECT_EQ(AlertFocusedButton(ComposerId()), 1);
	ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Enter));
	ASSERT_TRUE(WaitForNoAlert());
	WaitUntilIdle();
	EXPECT_TRUE(mail.Server().Received().empty());
	EXPECT_EQ(Body(), body) << "Ctrl+Return typed into the body";

	// Tab to Yes, and Enter presses it.
	ASSERT_TRUE(PressKey(ComposerId(), Key::Enter, kControl));
	ASSERT_TRUE(WaitForAlert());
	ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Tab));
	EXPECT_EQ(AlertFocusedButton(ComposerId()), 0);
	ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Enter));
	ASSERT_TRUE(EventuallyOnDisplay([&] { return mail.Server().Received().size() == 1; },
		"the server to receive the mail"));
	WaitUntilIdle();
	EXPECT_FALSE(HasAlert(ComposerId()));
	EXPECT_EQ(mail.Server().Received().front().body, body);
}

TEST(Composer, TabTypesATabInTheBodyAndCtrlTabLeavesIt)
{
	ShowComposer();
	const uint32 body = BodyView();
	ClearByKeys(body);
	ASSERT_TRUE(PressKey(ComposerId(), Key::Tab));
	EXPECT_EQ(WidgetText(body), "\t");
	EXPECT_EQ(FocusedView(ComposerId()), body);

	// Forwards past the body is round to the first field; backwards, Send.
	ASSERT_TRUE(PressKey(ComposerId(), Key::Tab, kControl));
	EXPECT_EQ(FocusedView(ComposerId()), FieldView(&MyTWindow::To));
	ASSERT_TRUE(TypeText(body, ""));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Backtab, kControl | kShift));
	EXPECT_EQ(FocusedView(ComposerId()), SendButton());
	EXPECT_EQ(WidgetText(body), "\t");
	EXPECT_TRUE(EventuallyOnDisplay([] { return Body() == "\t"; }, "a tab in the body")) << Body();
}

// A flame that replaces the body is one step of its undo, though the body is
// emptied before the flame goes in: what the person had there comes back, with the
// edits they made, and redo brings the flame again. Each flame comes from the
// options window as a person makes it, by Enter or by a drop.
TEST(Composer, UndoAfterAFlameBringsTheEditedTextBack)
{
	ShowComposer();
	const uint32 body = BodyView();
	const struct {
		const char* flame;
		std::function<bool()> make;
	} flames[] = {
		{"a flame by Enter", [] { return PressKey(Options()->DisplayId(), Key::Enter); }},
		{"a reply by a drop",
			[] { return DropText(Options()->DisplayId(), BPoint(100, 280), "your words"); }},
	};
	for (const auto& [flame, make] : flames) {
		SCOPED_TRACE(flame);
		const std::string first = Body();
		ASSERT_TRUE(TypeText(body, ""));
		ASSERT_TRUE(PressKey(ComposerId(), Key::End, kControl));
		ASSERT_TRUE(TypeText(body, " mine"));
		const std::string edited = first + " mine";
		ASSERT_TRUE(EventuallyOnDisplay([&] { return Body() == edited; }, "the edited text"))
			<< Body();

		ASSERT_TRUE(make());
		ASSERT_TRUE(EventuallyOnDisplay([&] {
			const std::string now = Body();
			return !now.empty() && now != edited && WidgetText(body) == now;
		}, "the flame in the body")) << Body();
		const std::string flamed = Body();

		ASSERT_TRUE(PressKey(ComposerId(), Key::Z, kControl));
		EXPECT_EQ(WidgetText(body), edited);
		EXPECT_TRUE(EventuallyOnDisplay([&] { return Body() == edited; }, "the edited text"))
			<< Body();
		ASSERT_TRUE(PressKey(ComposerId(), Key::Z, kControl | kShift));
		EXPECT_EQ(WidgetText(body), flamed);
		EXPECT_TRUE(EventuallyOnDisplay([&] { return Body() == flamed; }, "the flame again"))
			<< Body();
		ASSERT_TRUE(PressKey(ComposerId(), Key::Z, kControl));
		EXPECT_EQ(WidgetText(body), edited);

		// Further back are the person's own edits, then the text before them.
		for (int press = 0; press < int(edited.size()) && WidgetText(body) != first; press++)
			ASSERT_TRUE(PressKey(ComposerId(), Key::Z, kControl));
		EXPECT_EQ(WidgetText(body), first);
		EXPECT_TRUE(EventuallyOnDisplay([&] { return Body() == first; }, "the text before"))
			<< Body();
	}
}

// A line long enough to be held in pieces comes back whole, and typing after it
// lands where the screen shows it.
TEST(Composer, UndoBringsALongLineBackWhole)
{
	ShowComposer();
	const uint32 body = BodyView();
	ClearByKeys(body);
	std::string line;
	while (line.size() < 40000)
		line += "flames and more flames ";
	const BRect frame = WidgetFrame(body);
	ASSERT_TRUE(DropText(ComposerId(), BPoint(frame.left + 40, frame.bottom - 20), line));
	ASSERT_TRUE(EventuallyOnDisplay([&] { return Body() == line; }, "the long line")) << Body().size() << " for " << line.size();

	Composer()->InsertText("short");
	ASSERT_TRUE(PressKey(ComposerId(), Key::Z, kControl));
	EXPECT_EQ(WidgetText(body), line);
	ASSERT_TRUE(EventuallyOnDisplay([&] { return Body() == line; }, "the long line"));
	ASSERT_TRUE(PressKey(ComposerId(), Key::End, kControl));
	ASSERT_TRUE(TypeText(body, "!"));
	EXPECT_TRUE(EventuallyOnDisplay([&] { return Body() == line + "!"; },
		"the long line typed after"));
}

TEST(Composer, CtrlWHidesItAsTheCloseBoxDoes)
{
	ShowComposer();
	ASSERT_TRUE(TypeText(BodyView(), ""));
	ASSERT_TRUE(PressKey(ComposerId(), Key::W, kControl));
	ASSERT_TRUE(EventuallyOnDisplay([] { return !IsOnScreen(ComposerId()); },
		"the composer off screen"));
	EXPECT_TRUE(IsHidden(Composer()));
	EXPECT_TRUE(IsOnScreen(Options()->DisplayId())) << "the application keeps running";
}
