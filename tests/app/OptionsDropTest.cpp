// Drops on the options window, as other programs offer them through the display:
// text anywhere but on a text field composes a reply quoting it with the settings
// of the moment; text on a text field edits that field; a drop without text (files,
// links alone, an image) does nothing; and bad input (huge, with NUL bytes, not
// UTF-8) is answered as well.
#include <string>

#include "OptionsTestSupport.h"

using namespace apptest;
using namespace std::chrono_literals;

namespace {

// A spot of the background between the check boxes and the buttons.
const BPoint kEmpty(100, 280);

bool WindowUp()
{
	return EventuallyOnDisplay([] { return IsOnScreen(Options()->DisplayId()); },
		"the options window on screen");
}

bool DropBytes(BPoint where, const std::string& type, const std::string& bytes)
{
	return Drop(Options()->DisplayId(), where, {{type, bytes}});
}

// The first block of a reply quotes the first paragraph from its first line on.
std::string Quoted(const std::string& line)
{
	return "\n\n> " + line;
}

}	// namespace

TEST(OptionsDrop, TextComposesAReplyWithTheCurrentSettings)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	ReplaceText(kName, "Dropper Sender");
	ASSERT_TRUE(Click(IdOf(kPutz)));
	ASSERT_TRUE(EventuallyOnDisplay([] { return ValueOf(kPutz) == 1; }, "the control's value"));

	const struct {
		const char* how;
		std::function<bool()> drop;
		std::string quoted;
	} drops[] = {
		{"Qt's text of the drop", [] {
			return DropText(Options()->DisplayId(), kEmpty,
				"Your post about the \xc3\xa9lectrique kettle was wrong.\n");
		}, Quoted("Your post about the \xc3\xa9lectrique kettle was wrong.")},
		{"text/plain as it came", [] {
			return DropBytes(kEmpty, "text/plain", "A paragraph of plain text.\n\nAnother one.");
		}, Quoted("A paragraph of plain text.")},
		{"a link with its text, as a browser offers it", [] {
			return Drop(Options()->DisplayId(), BPoint(100, 95),
				{{"text/uri-list", "https://example.org/a/page\r\n"},
					{"text/plain", "https://example.org/a/page"}});
		}, Quoted("https://example.org/a/page")},
	};
	for (const auto& d : drops) {
		SCOPED_TRACE(d.how);
		const int before = out.Flames();
		ASSERT_TRUE(d.drop());
		ASSERT_TRUE(FlameArrives(out, before));
		const std::string body = ComposerBody();
		EXPECT_NE(body.find(d.quoted), std::string::npos) << body;
		EXPECT_NE(body.find("Dropper Sender"), std::string::npos) << body;
		EXPECT_NE(body.find(kPutzTrailer), std::string::npos) << body;
		// The options window's thread shows the composer after handing it the text.
		EXPECT_TRUE(EventuallyOnDisplay([] { return !IsHidden(Composer()); },
			"the composer shown"));
	}
	EXPECT_TRUE(OptionsLocked([](MyWindow*) { return name == nullptr && target == nullptr; }));
}

TEST(OptionsDrop, ADropWithoutTextChangesNothing)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	const std::vector<std::pair<std::string, std::string>> drops[] = {
		{{"text/uri-list", "file:///etc/hostname\r\nfile:///tmp/a%20file\r\n"}},
		// Links alone are not text.
		{{"text/uri-list", "https://example.org/a/page\r\n"}},
		{{"text/uri-list", "https://example.org/a\r\nfile:///etc/hostname\r\n"}},
		// Files as Qt's own drags offer them: their names as text too.
		{{"text/uri-list", "file:///etc/hostname\r\n"}, {"text/plain", "file:///etc/hostname"}},
		{{"image/png", std::string("\x89PNG\r\n\x1a\n", 8)}},
		{{"text/plain", ""}},
	};
	for (const auto& data : drops)
		EXPECT_TRUE(Drop(Options()->DisplayId(), kEmpty, data)) << data.front().first;
	// A flame after them: once it is in, the drops before it have been handled.
	ASSERT_TRUE(PressFlame(out));
	EXPECT_EQ(out.Flames(), 1);
	EXPECT_EQ(TextOf(kName), "Yours truly");
	EXPECT_EQ(TextOf(kTarget), "Mr. Bozo");
}

TEST(OptionsDrop, TextOnATextFieldEditsThatField)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	ReplaceText(kTarget, "");
	const BRect field = WidgetFrame(IdOf(kTarget));
	ASSERT_TRUE(DropText(Options()->DisplayId(), BPoint(field.right - 10, field.top + 7),
		"Dropped Target"));
	ASSERT_TRUE(EventuallyOnDisplay([] { return TextOf(kTarget) == "Dropped Target"; },
		"the field's text"));
	EXPECT_EQ(WidgetText(IdOf(kTarget)), "Dropped Target");
	ASSERT_TRUE(PressFlame(out));
	EXPECT_EQ(out.Flames(), 1) << "the drop on the field composed nothing";
	EXPECT_EQ(ComposerBody().find("\n\n> "), std::string::npos);
}

// Another program's data comes over the window system, as slowly as it is big:
// only a drop may fetch it.
TEST(OptionsDrop, ADragPassingOverTheWindowsReadsNoneOfItsData)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	ASSERT_TRUE(PressFlame(out));
	const BRect nameField = WidgetFrame(IdOf(kName));
	const BRect body = WidgetFrame(ComposerTextViewId());
	const struct {
		const char* where;
		uint32 window;
		BPoint point;
	} spots[] = {
		{"the options window", Options()->DisplayId(), kEmpty},
		{"a name field", Options()->DisplayId(), BPoint(nameField.right - 10, nameField.top + 7)},
		{"the composer's text", Composer()->DisplayId(), BPoint(body.left + 40, body.top + 40)},
	};
	for (const auto& spot : spots) {
		EXPECT_EQ(DragOver(spot.window, spot.point,
			{{"text/plain", "A dragged text that only passes by."}}), 0) << spot.where;
	}
	EXPECT_EQ(out.Flames(), 1);
}

TEST(OptionsDrop, BadTextIsAnsweredAndTheScreenKeepsDrawing)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	const std::string nul("Before the NUL byte comes this\0and this never shows", 51);
	const struct {
		const char* how;
		std::string bytes;
		std::string quoted;
		std::string never;
	} drops[] = {
		{"NUL bytes", nul, Quoted("Before the NUL byte comes this"), "never shows"},
		{"invalid UTF-8", "Bytes \xff\xfe then \xc3\x28 and more words\n",
			" then ", ""},
	};
	for (const auto& d : drops) {
		SCOPED_TRACE(d.how);
		const int before = out.Flames();
		ASSERT_TRUE(DropBytes(kEmpty, "text/plain", d.bytes));
		ASSERT_TRUE(FlameArrives(out, before));
		const std::string body = ComposerBody();
		EXPECT_NE(body.find(d.quoted), std::string::npos) << body;
		if (!d.never.empty()) {
			EXPECT_EQ(body.find(d.never), std::string::npos) << body;
		}
		// The composer shows it too, whatever it made of the bytes that are not text.
		EXPECT_NE(WidgetText(ComposerTextViewId()).find(d.quoted), std::string::npos);
	}
}

TEST(OptionsDrop, AQuarterGigabyteDropIsAnswered)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	const std::string line = "The quick brown fox jumps over the lazy dog again.\n";
	std::string huge;
	huge.reserve(std::size_t(256) << 20);
	while (huge.size() + line.size() <= (std::size_t(256) << 20))
		huge += line;
	ASSERT_TRUE(DropBytes(kEmpty, "text/plain", huge));
	huge.clear();
	huge.shrink_to_fit();
	// The display answers while the window's thread copies and composes.
	int roundTrips = 0;
	ASSERT_TRUE(EventuallyOnDisplay([&] { roundTrips++; return out.Flames() == 1; },
		"the flame on standard output", 300s));
	EXPECT_GE(roundTrips, 1);
	ASSERT_TRUE(FlameArrives(out, 0, 300s));
	const std::string body = ComposerBody();
	EXPECT_NE(body.find(Quoted("The quick brown fox")), std::string::npos);
	EXPECT_LT(body.size(), std::size_t(1) << 20) << "the 2000-byte stop ends the quoting";
	EXPECT_TRUE(EventuallyOnDisplay([] { return !IsHidden(Composer()); }, "the composer shown"));
	EXPECT_TRUE(IsOnScreen(Options()->DisplayId()));
}

TEST(OptionsDrop, NamesOfAMebibyteCompose)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	// Words, as a name has them; one unbroken word of that size is the composer
	// tests' case.
	std::string big;
	while (big.size() < (std::size_t(1) << 20))
		big += "Longname ";
	big.resize(std::size_t(1) << 20);
	for (Child field : {kName, kTarget}) {
		ReplaceText(field, "");
		const BRect frame = WidgetFrame(IdOf(field));
		ASSERT_TRUE(DropText(Options()->DisplayId(), BPoint(frame.right - 10, frame.top + 7),
			big));
		ASSERT_TRUE(EventuallyOnDisplay([field] { return TextOf(field).size() == std::size_t(1) << 20; },
			"the field's text",
			120s));
	}
	ASSERT_TRUE(PressFlame(out));
	const std::string body = ComposerBody();
	EXPECT_GE(body.size(), std::size_t(1) << 20);
	EXPECT_NE(body.find(big), std::string::npos);
}

TEST(OptionsDrop, DropMessagesOfEitherCodeAreTakenWhenTheirTextIsMimeTyped)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	const std::string text = "A drop message posted straight to the window.";
	const struct {
		uint32 what;
		type_code type;
		bool composes;
	} messages[] = {
		{B_MIME_DATA, B_MIME_TYPE, true},
		{B_SIMPLE_DATA, B_STRING_TYPE, false},	// not B_MIME_TYPE: no text
		{B_SIMPLE_DATA, B_MIME_TYPE, true},
	};
	int expected = 0;
	for (const auto& m : messages) {
		BMessage drop(m.what);
		drop.AddData("text/plain", m.type, text.data(), ssize_t(text.size()));
		ASSERT_EQ(Options()->PostMessage(&drop), B_OK);
		// A bare 128 after it: once its flame is in, the drop has been handled.
		ASSERT_EQ(Options()->PostMessage(uint32(128)), B_OK);
		expected += (m.composes ? 1 : 0) + 1;
		ASSERT_TRUE(EventuallyOnDisplay([&] { return out.Flames() >= expected; },
			"the flame on standard output"));
		EXPECT_EQ(out.Flames(), expected) << m.what;
	}
}
