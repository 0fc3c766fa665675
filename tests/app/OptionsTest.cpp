// The options window as the user meets it: its views as built, keyboard order,
// and every way its controls turn into a flame request (names with their
// defaults, titles, style, the three boxes, the button and Enter), driven through
// the display's own input path and read back from the composer and the option
// state.
#include <algorithm>
#include <cctype>

#include <Menu.h>
#include <MenuItem.h>
#include <PopUpMenu.h>

#include "MessageCodes.h"
#include "OptionsTestSupport.h"

using namespace apptest;

namespace {

// The twelve rows of the view table share this resizing mode; eleven of them also share the flags
// below, and only the box has flags of its own.
constexpr uint32 kFollow = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kNavigable = B_WILL_DRAW | B_NAVIGABLE;

// Each test here starts with this wait, so that clicks and keys go to a window that is already on
// screen.
bool WindowUp()
{
	return EventuallyOnDisplay([] { return IsOnScreen(Options()->DisplayId()); },
		"the options window on screen");
}

// Presses until the flame names the target (not every intro does), then gives the
// body. Empty when it never does.
std::string FlameNamingTarget(const StdoutCapture& out, const std::string& needle)
{
	// The bound makes a target that is never named end in a failed assertion instead of an endless
	// loop. A press that fails gives the same empty string at once, so callers only need to test
	// for empty.
	for (int attempt = 0; attempt < 60; attempt++) {
		if (!PressFlame(out))
			return "";
		const std::string body = ComposerBody();
		if (body.find(needle) != std::string::npos)
			return body;
	}
	return "";
}

// True when no lower-case letter is found, so digits, punctuation, blanks and even an empty text
// pass.
bool IsUpperCase(const std::string& text)
{
	// The cast matters: islower is undefined for negative values, which a plain char may hold for
	// bytes above 127.
	return std::none_of(text.begin(), text.end(),
		[](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

}	// namespace

// Checks the same rows twice: first the view objects, read under the window's lock, then, after
// the unlock, the frames, texts and accessible names that the display reports for them.
TEST(Options, ViewsAreBuiltAsTheTableGivesThem)
{
	ASSERT_TRUE(WindowUp());
	const struct {
		Child child;
		const char* name; // null: no name
		const char* label;
		BRect frame;
		uint32 resizingMode;
		uint32 flags;
	} rows[] = {
		{kName, "Name", "Your name", BRect(10, 10, 190, 25), kFollow, kNavigable},
		{kTarget, "Target", "Recipient's name", BRect(10, 35, 190, 50), kFollow, kNavigable},
		{kPhD, "PhD", "Virtual PhDs", BRect(10, 60, 190, 75), kFollow, kNavigable},
		{kPro, "Pro", "Educated", BRect(10, 120, 190, 135), kFollow, kNavigable},
		{kK12, "K12", "K-12", BRect(10, 140, 190, 155), kFollow, kNavigable},
		{kFusion, "Fusion", "Cold Fusion", BRect(10, 160, 190, 175), kFollow, kNavigable},
		{kPutz, "Putz", "Putz! trailer", BRect(10, 200, 190, 215), kFollow, kNavigable},
		{kShaking, "Shaking", "Disbelief footnote", BRect(10, 220, 190, 235), kFollow,
			kNavigable},
		{kAOL, "AOL", "AOL compatability", BRect(10, 240, 190, 255), kFollow, kNavigable},
		{kFlame, "Flame", "Flame that asshole", BRect(10, 300, 150, 325), kFollow, kNavigable},
		{kAbout, "", "?", BRect(160, 300, 190, 325), kFollow, kNavigable},
		{kBox, nullptr, "Flame Style", BRect(5, 105, 195, 190), kFollow,
			B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP},
	};

	ASSERT_TRUE(Options()->Lock());
	// The background is the window's only child and holds the controls, so the rows are looked up
	// in it and not in the window.
	ASSERT_EQ(Options()->CountChildren(), 1);
	BView* back = Options()->ChildAt(0);
	EXPECT_STREQ(back->Name(), "BackGround");
	// A BRect includes its right and bottom edges, so 0 to 200 by 0 to 350 is 201 by 351 pixels,
	// the size the grabbed picture must have further down.
	EXPECT_EQ(back->Frame(), BRect(0, 0, 200, 350));
	EXPECT_EQ(back->ResizingMode(), uint32(B_FOLLOW_ALL));
	EXPECT_EQ(back->Flags(), uint32(B_WILL_DRAW));
	EXPECT_EQ(back->ViewColor(), make_color(216, 216, 216, 255));
	EXPECT_EQ(back->CountChildren(), int32(kChildCount));
	for (const auto& row : rows) {
		// The Child values serve as indexes among the background's children. A view attached in
		// another place shifts those after it, and the rows then compare the wrong views.
		BView* view = back->ChildAt(row.child);
		ASSERT_NE(view, nullptr) << row.label;
		// No name and an empty name are different results: the box must give null, while the about
		// button must give "".
		if (row.name == nullptr)
			EXPECT_EQ(view->Name(), nullptr) << row.label;
		else
			EXPECT_STREQ(view->Name(), row.name) << row.label;
		EXPECT_EQ(view->Frame(), row.frame) << row.label;
		EXPECT_EQ(view->ResizingMode(), row.resizingMode) << row.label;
		EXPECT_EQ(view->Flags(), row.flags) << row.label;
		EXPECT_EQ(view->CountChildren(), 0) << row.label << ": the box owns no views";
	}
	auto* nameField = dynamic_cast<BTextControl*>(back->ChildAt(kName));
	auto* targetField = dynamic_cast<BTextControl*>(back->ChildAt(kTarget));
	auto* phd = dynamic_cast<BMenuField*>(back->ChildAt(kPhD));
	auto* box = dynamic_cast<BBox*>(back->ChildAt(kBox));
	// A failed cast gives null, so all four are checked before the lines below use them.
	ASSERT_TRUE(nameField && targetField && phd && box);
	EXPECT_STREQ(nameField->Text(), "Yours truly");
	EXPECT_STREQ(targetField->Text(), "Mr. Bozo");
	EXPECT_STREQ(box->Label(), "Flame Style");
	EXPECT_EQ(box->Border(), B_FANCY_BORDER);
	for (Child radio : {kPro, kK12, kFusion})
		EXPECT_NE(dynamic_cast<BRadioButton*>(back->ChildAt(radio)), nullptr);
	for (Child check : {kPutz, kShaking, kAOL})
		EXPECT_NE(dynamic_cast<BCheckBox*>(back->ChildAt(check)), nullptr);
	// In the order of twoState: of the three styles only the first, kPro, starts on, and the three
	// check boxes start off.
	const int32 values[] = {1, 0, 0, 0, 0, 0};
	const Child twoState[] = {kPro, kK12, kFusion, kPutz, kShaking, kAOL};
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(dynamic_cast<BControl*>(back->ChildAt(twoState[i]))->Value(), values[i]) << i;

	auto* flame = dynamic_cast<BButton*>(back->ChildAt(kFlame));
	auto* about = dynamic_cast<BButton*>(back->ChildAt(kAbout));
	ASSERT_TRUE(flame && about);
	// Being the default button is what lets Enter press it, which EnterPressesTheFlameButton
	// relies on.
	EXPECT_TRUE(flame->IsDefault());
	EXPECT_EQ(Options()->DefaultButton(), flame);
	EXPECT_EQ(flame->Message()->what, uint32(kMsgFlame));
	EXPECT_EQ(about->Message()->what, uint32(kMsgAbout));

	// The titles menu: "0" to "6", each with its 129 and "count", "0" marked.
	BMenu* menu = phd->Menu();
	ASSERT_NE(dynamic_cast<BPopUpMenu*>(menu), nullptr);
	EXPECT_STREQ(menu->Name(), "");
	// Radio mode keeps a single item marked, and the label taken from the marked item is why the
	// field reads "0" on screen below and "4" once that count is chosen.
	EXPECT_TRUE(menu->IsRadioMode());
	EXPECT_TRUE(menu->IsLabelFromMarked());
	EXPECT_EQ(menu->Layout(), B_ITEMS_IN_COLUMN);
	ASSERT_EQ(menu->CountItems(), 7);
	for (int32 i = 0; i < 7; i++) {
		BMenuItem* item = menu->ItemAt(i);
		EXPECT_EQ(item->Label(), std::to_string(i));
		ASSERT_NE(item->Message(), nullptr);
		EXPECT_EQ(item->Message()->what, uint32(kMsgTitles));
		EXPECT_EQ(item->Message()->FindInt32("count"), i);
		EXPECT_EQ(item->IsMarked(), i == 0) << i;
	}
	EXPECT_EQ(vPHD, 0);
	Options()->Unlock();

	// On screen: where the table puts each view, with its text and its label as
	// the name a screen reader is given ("?" is said as what it opens).
	for (const auto& row : rows) {
		const uint32 id = IdOf(row.child);
		EXPECT_EQ(WidgetFrame(id), row.frame) << row.label;
		EXPECT_EQ(AccessibleName(id), row.child == kAbout ? "About Vexomat" : row.label)
			<< row.label;
	}
	EXPECT_EQ(WidgetText(IdOf(kName)), "Yours truly");
	EXPECT_EQ(WidgetText(IdOf(kTarget)), "Mr. Bozo");
	EXPECT_EQ(WidgetText(IdOf(kPhD)), "0");
	EXPECT_EQ(MenuItemLabels(IdOf(kPhD)),
		(std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));
	EXPECT_EQ(WidgetText(IdOf(kFlame)), "Flame that asshole");
	EXPECT_EQ(WidgetText(IdOf(kAbout)), "?");

	// The background between the views is drawn in 216, 216, 216.
	int width = 0, height = 0;
	const std::vector<uint32> pixels = GrabView(
		OptionsLocked([](MyWindow* w) { return w->ChildAt(0)->DisplayId(); }), &width, &height);
	ASSERT_EQ(width, 201);
	ASSERT_EQ(height, 351);
	// The points lie outside the frames of all rows: (100, 280) is between the last check box,
	// ending at 255, and the buttons, starting at 300; (100, 95) is between the titles field and
	// the box. Pixels are stored row by row, so (100, 280) is at 280 * 201 + 100 = 56380. 0xd8 is
	// 216.
	for (const auto& [x, y] : {std::pair{100, 280}, {5, 5}, {199, 349}, {100, 95}})
		EXPECT_EQ(pixels[std::size_t(y * width + x)], 0xd8d8d8u) << x << "," << y;
}

TEST(Options, TabVisitsTheControlsInTheOrderOfAttachment)
{
	ASSERT_TRUE(WindowUp());
	const uint32 window = Options()->DisplayId();
	// The name field stands at both ends, so the eleventh tab must wrap around from the about
	// button. The box is left out: it has B_NAVIGABLE_JUMP but not B_NAVIGABLE.
	const Child order[] = {kName, kTarget, kPhD, kPro, kK12, kFusion, kPutz, kShaking, kAOL,
		kFlame, kAbout, kName};
	// Typing an empty text is done for the focus alone, and the next line makes sure the field has
	// it before tabs are counted.
	ASSERT_TRUE(TypeText(IdOf(kName), ""));
	ASSERT_EQ(FocusedView(window), IdOf(kName));
	for (std::size_t i = 1; i < std::size(order); i++) {
		ASSERT_TRUE(PressKey(window, Key::Tab));
		EXPECT_EQ(FocusedView(window), IdOf(order[i])) << "after " << i << " tabs";
	}
}

TEST(Options, EmptyNamesTakeTheDefaultsAndBlanksStay)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	// One title, so that the target shows as "Dr. " and the name after it.
	ASSERT_TRUE(ChooseMenuItem(IdOf(kPhD), "1"));
	ASSERT_TRUE(EventuallyOnDisplay([] { return TitlesNow() == 1; }, "the titles"));

	// The search is case-sensitive, which tells the default sender "Yours Truly" from the field's
	// first text "Yours truly". A target of one blank is no empty name: after the title's own
	// blank it gives "Dr. " and one blank more.
	const struct {
		const char* name;
		const char* target;
		const char* signedBy;	// Educated flames always end with the sender
		const char* named;	// what follows the title
	} cases[] = {
		{"", "Mr. Bozo", "Yours Truly", "Dr. Mr. Bozo"},
		{"Yours truly", "", "Yours truly", "Dr. Mr. Bozo"},
		{"Ann", " ", "Ann", "Dr.  "},
		{" ", "Bob", " ", "Dr. Bob"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string("name '") + c.name + "', target '" + c.target + "'");
		ReplaceText(kName, c.name);
		ReplaceText(kTarget, c.target);
		const std::string body = FlameNamingTarget(out, c.named);
		ASSERT_FALSE(body.empty()) << "no flame named " << c.named;
		EXPECT_NE(body.find(c.signedBy), std::string::npos) << body;
		// Finding the blank after the title is not enough here; the default must not show up
		// anywhere in the body either.
		if (std::string(c.target) == " ") {
			EXPECT_EQ(body.find("Mr. Bozo"), std::string::npos) << body;
		}
		// The fields keep what the user typed; the defaults are only used.
		EXPECT_EQ(TextOf(kName), c.name);
		EXPECT_EQ(TextOf(kTarget), c.target);
	}
	// Both pointers are read under the window's lock, since the window's own thread sets and
	// releases them.
	EXPECT_EQ(OptionsLocked([](MyWindow*) { return name == nullptr && target == nullptr; }),
		true) << "the copies are released once the flame is composed";
}

TEST(Options, ChoosingATitleCountSetsItAtOnceAndForLaterFlames)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	ASSERT_TRUE(ChooseMenuItem(IdOf(kPhD), "4"));
	ASSERT_TRUE(EventuallyOnDisplay([] { return TitlesNow() == 4; }, "the titles"));
	EXPECT_EQ(WidgetText(IdOf(kPhD)), "4");
	EXPECT_TRUE(OptionsLocked([](MyWindow* w) {
		BMenu* menu = dynamic_cast<BMenuField*>(ChildOf(w, kPhD))->Menu();
		return menu->FindMarked() == menu->ItemAt(4);
	}));
	// Must come before the flame is pressed below, as the count is of all flames since the capture
	// began.
	EXPECT_EQ(out.Flames(), 0) << "choosing composes nothing";

	const std::string body = FlameNamingTarget(out, "Mr. Bozo");
	ASSERT_FALSE(body.empty());
	// Looks at every place the target is named. Stepping on by one keeps find from returning the
	// same place forever.
	for (std::size_t at = 0; (at = body.find("Mr. Bozo", at)) != std::string::npos; at++) {
		// Four titles of four characters, "Dr. " each, make 16. With fewer characters before the
		// name the subtraction would wrap around and substr would throw.
		ASSERT_GE(at, 16u);
		EXPECT_EQ(body.substr(at - 16, 16), "Dr. Dr. Dr. Dr. ") << body;
	}
	EXPECT_EQ(TitlesNow(), 4) << "a flame leaves the choice as it is";
}

TEST(Options, ATitlesMessageWithoutCountSetsNone)
{
	ASSERT_TRUE(WindowUp());
	// Starts from 3 because the count is 0 in a new window, and a wait for 0 would then pass
	// without the message having done anything.
	ASSERT_TRUE(ChooseMenuItem(IdOf(kPhD), "3"));
	ASSERT_TRUE(EventuallyOnDisplay([] { return TitlesNow() == 3; }, "the titles"));
	// Only the code is posted, with no "count" in the message; FindInt32 gives 0 for a field that
	// is missing.
	ASSERT_EQ(Options()->PostMessage(kMsgTitles), B_OK);
	EXPECT_TRUE(EventuallyOnDisplay([] { return TitlesNow() == 0; }, "the titles"));
}

TEST(Options, TheBoxesGiveTheOptionBits)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	// Each box has a bit of its own: the footnote 1, the trailer 2, upper case 4. All three
	// together give 7.
	const struct {
		bool putz, shaking, aol;
		int options;
	} cases[] = {
		{false, false, false, 0},
		{false, true, false, 1},
		{true, false, false, 2},
		{false, false, true, 4},
		{true, true, true, 7},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE("options " + std::to_string(c.options));
		const std::pair<Child, bool> boxes[] = {
			{kPutz, c.putz}, {kShaking, c.shaking}, {kAOL, c.aol}};
		for (const auto& [box, on] : boxes) {
			// The boxes keep their state from one case to the next and a click toggles them, so
			// only those that differ are clicked. From options 1 to 2, for example, both kShaking
			// and kPutz are.
			if ((ValueOf(box) != 0) != on) {
				ASSERT_TRUE(Click(IdOf(box)));
			}
			// The copies are there because C++17 lambdas cannot capture structured bindings
			// directly.
			ASSERT_TRUE(EventuallyOnDisplay([&, box = box, on = on] { return (ValueOf(box) != 0) == on; },
				"the check box's value"));
		}
		ASSERT_TRUE(PressFlame(out));
		// Multiplication binds tighter than the bar, so this is (putz * 2) | shake. The mask drops
		// the bit of kAOL, which is checked through the body alone: options 7 must give 3 here,
		// and options 4 must give 0.
		EXPECT_EQ(OptionsLocked([](MyWindow*) { return putz * 2 | shake; }),
			c.options & 3);
		const std::string body = ComposerBody();
		// With kAOL on the whole body is in upper case, the footnote included, so the expected
		// text is converted too.
		std::string footnote = kDisbeliefFootnote;
		if (c.aol)
			std::transform(footnote.begin(), footnote.end(), footnote.begin(), ::toupper);
		// The footnote has to be the very end of the body, after any trailer. The size is compared
		// first because a body shorter than the footnote would make the subtraction wrap around
		// and compare throw.
		const bool hasFootnote = body.size() >= footnote.size()
			&& body.compare(body.size() - footnote.size(), footnote.size(), footnote) == 0;
		EXPECT_EQ(hasFootnote, (c.options & 1) != 0) << body;
		// The trailer is searched for as it stands even in the upper-case body of options 7, so
		// this holds only while kPutzTrailer has no lower-case letters.
		EXPECT_EQ(body.find(kPutzTrailer) != std::string::npos, (c.options & 2) != 0) << body;
		EXPECT_EQ(IsUpperCase(body), (c.options & 4) != 0) << body;
	}
}

TEST(Options, ChangingAControlComposesNothing)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	ASSERT_TRUE(Click(IdOf(kPutz)));
	ASSERT_TRUE(Click(IdOf(kFusion)));
	ASSERT_TRUE(TypeText(IdOf(kName), "x"));
	ASSERT_TRUE(ChooseMenuItem(IdOf(kPhD), "2"));
	// Waits for all four changes together, so the checks for no flame and a hidden composer run
	// after the window has taken them in. The expected name needs the field's first text, "Yours
	// truly", with the x typed at its end.
	ASSERT_TRUE(EventuallyOnDisplay([] {
		return ValueOf(kPutz) == 1 && ValueOf(kFusion) == 1 && TitlesNow() == 2
			&& TextOf(kName) == "Yours trulyx";
	}, "the options as set"));
	EXPECT_EQ(ValueOf(kPro), 0) << "one style of the three is on";
	EXPECT_EQ(ValueOf(kK12), 0);
	EXPECT_EQ(out.Flames(), 0);
	EXPECT_TRUE(IsHidden(Composer()));
}

TEST(Options, TheChosenStyleIsReadAtEachFlame)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	// kPro comes last because it is on at the start; clicked first, it would change nothing and
	// prove nothing.
	const std::pair<Child, int> styles[] = {{kK12, 1}, {kFusion, 2}, {kPro, 0}};
	for (const auto& [radio, expected] : styles) {
		ASSERT_TRUE(Click(IdOf(radio)));
		ASSERT_TRUE(EventuallyOnDisplay([radio = radio] { return ValueOf(radio) == 1; },
			"the control's value"));
		ASSERT_TRUE(PressFlame(out));
		// Read after the flame, as it is the flame request that takes the style from the radio
		// buttons.
		EXPECT_EQ(StyleNow(), expected);
		EXPECT_EQ(ValueOf(kPro) + ValueOf(kK12) + ValueOf(kFusion), 1);
	}
}

TEST(Options, TwoPressesComposeTwoFlamesTheSecondReplacingTheFirst)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	// No wait between the clicks: the second may arrive while the first flame is still being
	// composed, and both must count.
	ASSERT_TRUE(Click(IdOf(kFlame)));
	ASSERT_TRUE(Click(IdOf(kFlame)));
	ASSERT_TRUE(EventuallyOnDisplay([&] { return out.Flames() == 2; },
		"the flame on standard output"));
	EXPECT_TRUE(EventuallyOnDisplay([] { return !IsHidden(Composer()); }, "the composer shown"));

	// The style is still Educated, whose flames always end with the sender, so a name that is
	// missing means the text was replaced and not that the flame left it out.
	ReplaceText(kName, "Alpha Sender");
	ASSERT_TRUE(PressFlame(out));
	ASSERT_NE(ComposerBody().find("Alpha Sender"), std::string::npos);
	ReplaceText(kName, "Omega Sender");
	ASSERT_TRUE(PressFlame(out));
	const std::string body = ComposerBody();
	EXPECT_NE(body.find("Omega Sender"), std::string::npos) << body;
	EXPECT_EQ(body.find("Alpha Sender"), std::string::npos) << body;
}

TEST(Options, EnterPressesTheFlameButton)
{
	ASSERT_TRUE(WindowUp());
	StdoutCapture out;
	// Enter is pressed once after the target field was used and once after a check box was
	// clicked; both times it must reach the flame button.
	ASSERT_TRUE(TypeText(IdOf(kTarget), ""));
	ASSERT_TRUE(PressKey(Options()->DisplayId(), Key::Enter));
	ASSERT_TRUE(EventuallyOnDisplay([&] { return out.Flames() == 1; },
		"the flame on standard output"));
	ASSERT_TRUE(Click(IdOf(kAOL)));
	ASSERT_TRUE(PressKey(Options()->DisplayId(), Key::Enter));
	EXPECT_TRUE(EventuallyOnDisplay([&] { return out.Flames() == 2; },
		"the flame on standard output"));
}

TEST(Options, TheAboutButtonShowsTheAboutWindowAndKeepsTheOptions)
{
	ASSERT_TRUE(WindowUp());
	// Both settings are moved away from their first values, "Mr. Bozo" and 0, so that a window
	// reset by the about button would be noticed below.
	ReplaceText(kTarget, "Kept Target");
	ASSERT_TRUE(Click(IdOf(kShaking)));
	ASSERT_TRUE(EventuallyOnDisplay([] { return ValueOf(kShaking) == 1; }, "the control's value"));
	ASSERT_TRUE(Click(IdOf(kAbout)));
	ASSERT_TRUE(EventuallyOnDisplay([] { return !IsHidden(About()); }, "the about window shown"));
	EXPECT_TRUE(IsOnScreen(About()->DisplayId()));
	EXPECT_EQ(TextOf(kTarget), "Kept Target");
	EXPECT_EQ(ValueOf(kShaking), 1);
	EXPECT_TRUE(IsOnScreen(Options()->DisplayId()));
}
