// The composer window as the user meets it: its form and body, editing through the
// display, the Send procedure with its alerts against a real SMTP server on
// loopback, the close box, resizing, and the hand-over of every flame.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <AlertTestInput.h>
#include <Button.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <TextView.h>

#include "AppTest.h"
#include "MailTestSupport.h"
#include "OptionState.h"

using namespace apptest;

namespace {

uint32 ComposerId()
{
	return Composer()->DisplayId();
}

// Reads composer state under its lock.
template <typename F>
auto Locked(F read)
{
	MyTWindow* window = Composer();
	EXPECT_TRUE(window->Lock());
	auto value = read(window);
	window->Unlock();
	return value;
}

std::string Body()
{
	return Locked([](MyTWindow* w) { return std::string(w->Txt_Ctl->Text()); });
}

std::string FieldText(BTextControl* MyTWindow::*field)
{
	return Locked([field](MyTWindow* w) { return std::string((w->*field)->Text()); });
}

uint32 SendButton()
{
	return Locked([](MyTWindow* w) {
		BView* back = w->FindView("BackGround");
		for (int32 i = 0; i < back->CountChildren(); i++) {
			if (dynamic_cast<BButton*>(back->ChildAt(i)) != nullptr)
				return back->ChildAt(i)->DisplayId();
		}
		return uint32(0);
	});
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
	ASSERT_TRUE(WaitFor([] { return IsOnScreen(ComposerId()); }));
}

// Clears a field or the body by selecting all of it and deleting it.
void ClearByKeys(uint32 view)
{
	ASSERT_TRUE(TypeText(view, ""));
	ASSERT_TRUE(PressKey(ComposerId(), Key::A, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Delete));
}

void PressSend()
{
	ASSERT_TRUE(Click(SendButton()));
}

bool WaitForAlert()
{
	return WaitFor([] { return HasAlert(ComposerId()); });
}

bool WaitForNoAlert()
{
	return WaitFor([] { return !HasAlert(ComposerId()); });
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
	EXPECT_TRUE(WaitFor([&] { return Body() == expected; })) << Body();

	// Cut all, paste it twice, undo the second paste.
	ASSERT_TRUE(PressKey(ComposerId(), Key::A, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::X, kControl));
	EXPECT_TRUE(WaitFor([] { return Body().empty(); }));
	ASSERT_TRUE(PressKey(ComposerId(), Key::V, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::V, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Z, kControl));
	EXPECT_EQ(WidgetText(body), expected);
	EXPECT_TRUE(WaitFor([&] { return Body() == expected; })) << Body();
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
	EXPECT_TRUE(WaitFor([&] { return WidgetText(body) == "the new flame"; }));
	EXPECT_EQ(Body(), "the new flame");
	ASSERT_TRUE(PressKey(ComposerId(), Key::End, kControl));
	ASSERT_TRUE(TypeText(body, "!"));
	EXPECT_TRUE(WaitFor([] { return Body() == "the new flame!"; })) << Body();
}

TEST(Composer, DroppedBytesShowAndStayAsLatin1WhereTheyAreNotUtf8)
{
	ShowComposer();
	const uint32 body = BodyView();
	ClearByKeys(body);
	ASSERT_TRUE(WaitFor([] { return Body().empty(); }));
	const BRect frame = WidgetFrame(body);
	ASSERT_TRUE(Drop(ComposerId(), BPoint(frame.left + 40, frame.top + 40),
		{{"text/plain", "caf\xe9 \xc3\xa9t\xe9"}}));
	const std::string expected = "caf\xc3\xa9 \xc3\xa9t\xc3\xa9";
	EXPECT_EQ(WidgetText(body), expected);
	EXPECT_TRUE(WaitFor([&] { return Body() == expected; })) << Body();

	// Text the program puts in is made valid the same way.
	Composer()->InsertText("na\xefve");
	EXPECT_EQ(Body(), "na\xc3\xafve");
	EXPECT_TRUE(WaitFor([&] { return WidgetText(body) == "na\xc3\xafve"; }));
}
