// The about window as the user meets it: the banner and the credit lines, the
// animation that starts on the first about request, counts down through the five
// frames, pauses behind the close box and goes on from where it stopped, and the
// window's handling of the messages that reach its queue.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <Button.h>
#include <Palette.h>
#include <Resources.h>
#include <StringView.h>

#include "AboutTestSupport.h"

using namespace apptest;
using namespace std::chrono_literals;

namespace {

// Waits for at least `count` frames on the banner.
std::vector<int> WaitForFrames(std::size_t count)
{
	// The count is a total since RecordPictures, not a number of new frames. A timeout is not
	// reported here: the list then comes back short, so callers that rely on the length assert it
	// themselves.
	std::vector<int> frames;
	EventuallyOnDisplay([&] {
		frames = Frames();
		return frames.size() >= count;
	}, "the banner's frames");
	return frames;
}

// Each recorded frame follows the one before it in the order 4, 3, 2, 1, 0, 4, ...
::testing::AssertionResult CountsDown(const std::vector<int>& frames)
{
	// Starting at 1 means an empty list or a single frame passes, so a caller that needs evidence
	// of animation must check the length too.
	for (std::size_t i = 1; i < frames.size(); i++) {
		// NextFrame is (slot + 4) % 5, so 4 is followed by 3 and 0 wraps round to 4. A null or
		// unknown picture has a negative slot and breaks the sequence as well.
		if (frames[i] != NextFrame(frames[i - 1])) {
			::testing::AssertionResult failure = ::testing::AssertionFailure();
			failure << "frame " << i << " is " << frames[i] << " after " << frames[i - 1]
				<< "; all:";
			for (int frame : frames)
				failure << ' ' << frame;
			return failure;
		}
	}
	return ::testing::AssertionSuccess();
}

// With the window hidden and its timer paused: posts 1 then 3, a pair the timer
// never posts in a row, and waits until the banner got both. Every frame the timer
// posted before it paused comes before them. Returns the frames up to the pair.
std::vector<int> SettleAfterPause()
{
	// Taken before the pair is posted. Frames the timer still had under way may arrive after this
	// point, so the wait asks for at least two more frames and then looks at the last two by
	// value.
	const std::size_t before = Frames().size();
	PostFrame(1);
	PostFrame(3);
	std::vector<int> frames;
	EXPECT_TRUE(EventuallyOnDisplay([&] {
		frames = Frames();
		return frames.size() >= before + 2 && frames[frames.size() - 2] == 1
			&& frames.back() == 3;
	}, "frame 1 and then frame 3"));
	// Drops the test's own pair. If the wait timed out with fewer than two frames, the size is
	// clamped to 0, because the unsigned subtraction would otherwise wrap.
	frames.resize(frames.size() >= 2 ? frames.size() - 2 : 0);
	return frames;
}

// Asks both the window object and the display. The two need not change at the same moment, so the
// tests poll this after a request instead of checking it once.
bool ShownAndOnScreen()
{
	return !IsHidden(About()) && IsOnScreen(About()->DisplayId());
}

bool HiddenAndOffScreen()
{
	return IsHidden(About()) && !IsOnScreen(About()->DisplayId());
}

}	// namespace

TEST(AboutWindow, ShowsTheBannerAboveThreeCentredCreditLinesOnBlack)
{
	AboutWindow* about = About();
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay(ShownAndOnScreen, "the about window shown and on screen"));
	// The edges of a BRect are inclusive: 200 to 643 is 444 pixels, the width BannerShows expects
	// of the banner.
	EXPECT_EQ(ScreenFrame(about->DisplayId()), BRect(200, 200, 643, 400));
	EXPECT_EQ(WindowTitle(about->DisplayId()), "About Vexomat");

	const rgb_color black{0, 0, 0, 255};
	const struct {
		const char* text;
		BRect frame;
		rgb_color high;
	} credits[] = {
		{"For BeOS", BRect(10, 110, 433, 135), {255, 255, 255, 255}},
		{"Dr. Dr. Tolvar Quist, WorldWide Exec. Coord. Dir", BRect(10, 140, 433, 165),
			{0, 0, 255, 255}},
		{"Dr. Brannoc Feld, Domestic Coord. Dir", BRect(10, 170, 433, 195),
			{255, 0, 0, 255}},
	};
	// Display ids gathered while the window is locked. The on-screen loop further down works from
	// these ids after the lock is released and no longer touches the view objects.
	std::vector<uint32> lineIds;
	ASSERT_TRUE(about->Lock());
	ASSERT_EQ(about->CountChildren(), 1);
	BView* legal = about->ChildAt(0);
	EXPECT_STREQ(legal->Name(), "foo");
	EXPECT_EQ(legal->Frame(), BRect(0, 0, 443, 200));
	EXPECT_EQ(legal->ViewColor(), black);
	ASSERT_EQ(legal->CountChildren(), 4);
	BView* back = legal->ChildAt(0);
	EXPECT_STREQ(back->Name(), "hey-ho");
	EXPECT_EQ(back->Frame(), BRect(0, 0, 443, 99));
	EXPECT_FALSE(back->HasViewColor());
	for (BView* view : {legal, back}) {
		EXPECT_EQ(view->ResizingMode(), uint32(B_FOLLOW_LEFT | B_FOLLOW_TOP)) << view->Name();
		EXPECT_EQ(view->Flags(), uint32(B_WILL_DRAW)) << view->Name();
	}
	for (int i = 0; i < 3; i++) {
		auto* line = dynamic_cast<BStringView*>(legal->ChildAt(i + 1));
		ASSERT_NE(line, nullptr) << i;
		EXPECT_STREQ(line->Name(), "") << i;
		EXPECT_STREQ(line->Text(), credits[i].text);
		EXPECT_EQ(line->Frame(), credits[i].frame) << i;
		EXPECT_EQ(line->FontSize(), 18) << i;
		EXPECT_EQ(line->HighColor(), credits[i].high) << i;
		EXPECT_EQ(line->Alignment(), B_ALIGN_CENTER) << i;
		EXPECT_EQ(line->ViewColor(), black) << i << ": the parent's view colour";
		EXPECT_EQ(line->ResizingMode(), uint32(B_FOLLOW_LEFT | B_FOLLOW_TOP)) << i;
		EXPECT_EQ(line->Flags(), uint32(B_WILL_DRAW)) << i;
		lineIds.push_back(line->DisplayId());
	}
	about->Unlock();

	// On screen: each line in its frame, in its colour on black, centred.
	for (int i = 0; i < 3; i++) {
		const uint32 id = lineIds[std::size_t(i)];
		EXPECT_EQ(WidgetText(id), credits[i].text);
		EXPECT_EQ(WidgetFrame(id), credits[i].frame) << i;
		EXPECT_EQ(WidgetFontPixelSize(id), 18) << i;
		int width = 0, height = 0;
		const std::vector<uint32> drawn = GrabView(id, &width, &height);
		// Inclusive edges again: 433 - 10 + 1 = 424 pixels wide and 135 - 110 + 1 = 26 high, the
		// same for all three lines.
		ASSERT_EQ(width, 424) << i;
		ASSERT_EQ(height, 26) << i;
		// Packs the colour as 0xRRGGBB without alpha, the form the grabbed pixels are compared in;
		// the blue line gives 0x0000ff.
		const uint32 textColour = uint32(credits[i].high.red) << 16
			| uint32(credits[i].high.green) << 8 | credits[i].high.blue;
		// The start values describe an empty extent. If nothing is drawn, right stays -1 and left
		// stays at width, and the right >= left assertion below fails before the margins are
		// judged.
		int left = width, right = -1, inColour = 0;
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++) {
				const uint32 pixel = drawn[std::size_t(y * width + x)];
				// Every pixel that is not black widens the extent, so blended edge pixels count
				// towards it, while inColour takes only exact matches of the line's colour.
				if (pixel == 0)
					continue;
				left = std::min(left, x);
				right = std::max(right, x);
				if (pixel == textColour)
					inColour++;
			}
		}
		EXPECT_GT(inColour, 50) << i << ": the text is drawn in the line's high colour";
		ASSERT_GE(right, left) << i;
		// The left margin is left and the right one is width - 1 - right, so this is the
		// difference between them. With width 424, left 100 and right 323 it is 423 - 423 = 0; a
		// limit of 6 lets the text sit 3 pixels off centre.
		EXPECT_LE(std::abs((left + right) - (width - 1)), 6) << i << ": centred";
		EXPECT_GT(left, 0) << i << ": not clipped on the left";
		EXPECT_LT(right, width - 1) << i << ": not clipped on the right";
	}
	if (const char* dir = std::getenv("VEXOMAT_SCREENSHOT_DIR"))
		Grab(about->DisplayId(), std::string(dir) + "/about.png");
}

TEST(AboutAnimation, FirstRequestShowsFrameFourAtOnceThenCountsDown)
{
	// Recording has to start before the request, otherwise the first frame could be shown
	// unrecorded and the list would not begin with 4.
	RecordPictures(Banner());
	ASSERT_TRUE(Frames().empty()) << "no frame before the first request";
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay(ShownAndOnScreen, "the about window shown and on screen"));
	// Eleven frames are two full rounds of five and one more, so the wrap from 0 to 4 is seen
	// twice.
	const std::vector<int> frames = WaitForFrames(11);
	ASSERT_GE(frames.size(), 11u);
	EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 11),
		(std::vector<int>{4, 3, 2, 1, 0, 4, 3, 2, 1, 0, 4}));
}

TEST(AboutAnimation, TheQuestionMarkButtonOpensTheAnimatedWindow)
{
	MyWindow* options = Options();
	ASSERT_TRUE(EventuallyOnDisplay([&] { return IsOnScreen(options->DisplayId()); },
		"the options window on screen"));
	uint32 button = 0;
	ASSERT_TRUE(options->Lock());
	// A depth-first search with an explicit stack, run under the window's lock so that the view
	// tree stays put. The order of the visit does not matter, as the loop ends once a "?" button
	// is found.
	std::vector<BView*> views{options->ChildAt(0)};
	while (!views.empty() && button == 0) {
		BView* view = views.back();
		views.pop_back();
		// The label is tested for null before strcmp, which must not be given a null pointer.
		if (auto* control = dynamic_cast<BButton*>(view);
			control != nullptr && control->Label() != nullptr
			&& std::strcmp(control->Label(), "?") == 0)
			button = control->DisplayId();
		for (int32 i = 0; view != nullptr && i < view->CountChildren(); i++)
			views.push_back(view->ChildAt(i));
	}
	options->Unlock();
	ASSERT_NE(button, 0u) << "the options window has a \"?\" button";

	RecordPictures(Banner());
	ASSERT_TRUE(Click(button));
	ASSERT_TRUE(EventuallyOnDisplay(ShownAndOnScreen, "the about window shown and on screen"));
	const std::vector<int> frames = WaitForFrames(3);
	ASSERT_GE(frames.size(), 3u);
	EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 3), (std::vector<int>{4, 3, 2}));
}

TEST(AboutAnimation, BannerShowsEachFrameOnceAtItsOwnSizeFromTheTopLeft)
{
	RecordPictures(Banner());
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay(ShownAndOnScreen, "the about window shown and on screen"));
	WaitForFrames(1);
	// Drawing happens on the display's thread, so every grab shows a whole frame.
	std::vector<bool> seen(5, false);
	// Ends as soon as all five frames have been seen, and after 200 grabs at the latest. Since
	// grabs are not synchronised with the timer, the check after the loop asks for only two
	// different frames.
	for (int grab = 0; grab < 200 && std::count(seen.begin(), seen.end(), true) < 5; grab++) {
		int width = 0, height = 0;
		const std::vector<uint32> drawn = GrabView(Banner(), &width, &height);
		int match = kUnknownPicture;
		for (int slot = 0; slot < 5; slot++) {
			if (BannerShows(drawn, width, height, slot))
				match = slot;
		}
		// Also guards the next line: kUnknownPicture is -2 and would index far outside the vector.
		ASSERT_NE(match, kUnknownPicture) << "grab " << grab << " shows no frame as it is";
		seen[std::size_t(match)] = true;
		Sleep(10ms);
	}
	EXPECT_GE(std::count(seen.begin(), seen.end(), true), 2)
		<< "the banner changes while it animates";
}

TEST(AboutAnimation, RepeatedRequestsShowTheWindowOnceAtTheNormalPace)
{
	RecordPictures(Banner());
	RequestAbout();
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay(ShownAndOnScreen, "the about window shown and on screen"));
	// The window's own Show on a visible window changes nothing either.
	About()->Show();
	RequestAbout();
	WaitForFrames(2);

	// The time is measured rather than taken as 2 seconds, because a sleep can overrun. The clock
	// starts before the first count and is read after the last, so the interval covers all the
	// frames counted.
	const auto start = std::chrono::steady_clock::now();
	const std::size_t first = Frames().size();
	Sleep(2000ms);
	const std::size_t last = Frames().size();
	const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now()
		- start).count();
	// One frame per 50 ms at most: a second timer, or one resumed twice, would
	// post about twice as many. The bound leaves room for frames that were
	// waiting for the display when counting began.
	const double oneTimer = elapsed / 0.050;
	// For exactly 2 seconds one timer gives at most 40 frames and the bound is 40 * 1.4 + 4 = 60,
	// well below the 80 or so that two timers would post.
	EXPECT_LE(double(last - first), oneTimer * 1.4 + 4) << "over " << elapsed << " s";
	EXPECT_GE(last - first, 3u) << "it still animates";
	EXPECT_TRUE(CountsDown(Frames()));

	// The shows did not nest: one close box hides the window.
	ASSERT_TRUE(CloseBox(About()->DisplayId()));
	EXPECT_TRUE(EventuallyOnDisplay(HiddenAndOffScreen, "the about window hidden and off screen"));
}

TEST(AboutAnimation, CloseBoxPausesTheBannerAndTheNextRequestGoesOn)
{
	RecordPictures(Banner());
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay(ShownAndOnScreen, "the about window shown and on screen"));
	WaitForFrames(3);

	ASSERT_TRUE(CloseBox(About()->DisplayId()));
	ASSERT_TRUE(EventuallyOnDisplay(HiddenAndOffScreen, "the about window hidden and off screen"));
	ASSERT_TRUE(About()->Lock());
	EXPECT_TRUE(About()->Thread() >= 0) << "the window is hidden, not quit";
	About()->Unlock();
	// The last frame can be read only once the queue has settled; a timer frame still waiting
	// there would make lastPosted one step too old.
	const std::vector<int> beforePause = SettleAfterPause();
	ASSERT_FALSE(beforePause.empty());
	EXPECT_TRUE(CountsDown(beforePause));
	const int lastPosted = beforePause.back();

	const std::size_t settled = Frames().size();
	EXPECT_TRUE(Never([&] { return Frames().size() != settled; },
		"the timer posted while the window was hidden", 1000ms));

	// A close request that reaches the hidden window changes nothing: it is not
	// hidden twice, so one request brings it back.
	About()->PostMessage(B_QUIT_REQUESTED);
	About()->Hide();
	// Here only the wait matters, not the result. The pair is queued behind the quit request, so
	// once it is shown the window has dealt with that request.
	SettleAfterPause();
	const std::size_t beforeResume = Frames().size();
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay(ShownAndOnScreen, "the about window shown and on screen"));
	std::vector<int> frames = WaitForFrames(beforeResume + 3);
	ASSERT_GE(frames.size(), beforeResume + 3);
	// Cuts off everything recorded before the resume, including the two 1, 3 pairs posted by the
	// test, which would fail CountsDown.
	const std::vector<int> resumed(frames.begin() + std::ptrdiff_t(beforeResume), frames.end());
	// The comparison is with the timer's own last frame, not with the 3 the test posted last. If
	// the timer stopped after 1, the first resumed frame must be 0.
	EXPECT_EQ(resumed.front(), NextFrame(lastPosted))
		<< "goes on after frame " << lastPosted << " instead of starting again";
	EXPECT_TRUE(CountsDown(resumed));
}

TEST(AboutAnimation, EscapeAndCtrlWCloseItAsTheCloseBoxDoes)
{
	const struct {
		const char* what;
		Key key;
		uint32 modifiers;
	} presses[] = {{"Escape", Key::Escape, kNoModifiers}, {"Ctrl+W", Key::W, kControl}};
	for (const auto& press : presses) {
		// The second round's request also shows that the window hidden by Escape can be opened
		// again.
		RequestAbout();
		ASSERT_TRUE(EventuallyOnDisplay(ShownAndOnScreen, "the about window shown and on screen"))
			<< press.what;
		ASSERT_TRUE(PressKey(About()->DisplayId(), press.key, press.modifiers)) << press.what;
		EXPECT_TRUE(EventuallyOnDisplay(HiddenAndOffScreen, "the about window hidden and off screen"))
			<< press.what;
		ASSERT_TRUE(About()->Lock());
		EXPECT_TRUE(About()->Thread() >= 0) << press.what << ": hidden, not quit";
		About()->Unlock();
	}
}

TEST(AboutAnimation, ShowsAndHidesFromSeveralThreadsAtOnceNeverNest)
{
	// Each round: the window hidden, then four threads show it at the same moment.
	// Each Show tests and acts under one hold of the lock, so only one of them
	// shows it, and one Hide hides it again.
	constexpr int kRounds = 100;
	constexpr int kThreads = 4;
	int nested = 0;
	for (int round = 0; round < kRounds; round++) {
		// A start gate: each thread adds itself and spins until all four have arrived, so that the
		// calls to Show overlap as closely as possible.
		std::atomic<int> ready{0};
		std::vector<std::thread> showers;
		for (int i = 0; i < kThreads; i++) {
			showers.emplace_back([&] {
				++ready;
				while (ready.load() < kThreads) {
				}
				About()->Show();
			});
		}
		for (std::thread& shower : showers)
			shower.join();
		About()->Hide();
		if (!IsHidden(About())) {
			nested++;
			// Undoes any nested shows, so that a failed round leaves the window hidden and the
			// next one is counted on its own.
			while (!IsHidden(About()))
				About()->Hide();
		}
	}
	EXPECT_EQ(nested, 0) << "of " << kRounds << " rounds, the shows nested in " << nested;
	EXPECT_TRUE(EventuallyOnDisplay(HiddenAndOffScreen, "the about window hidden and off screen"));
}

TEST(AboutFrames, OnlyFrameMessagesWithAnIndexFromZeroToFourChangeTheBanner)
{
	RecordPictures(Banner());
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay(ShownAndOnScreen, "the about window shown and on screen"));
	WaitForFrames(1);
	// The window is closed to pause the timer, and the settling below flushes its late frames;
	// otherwise they would mix with the frames the cases produce.
	ASSERT_TRUE(CloseBox(About()->DisplayId()));
	ASSERT_TRUE(EventuallyOnDisplay(HiddenAndOffScreen, "the about window hidden and off screen"));
	SettleAfterPause();

	auto frame = [](int32 index) {
		BMessage message(kMsgBannerFrame);
		message.AddInt32("zibby", index);
		return message;
	};
	auto withZibby = [](uint32 what) {
		BMessage message(what);
		message.AddInt32("zibby", 2);
		return message;
	};
	// The drop carries a valid index as well, so only its message code can be the reason that the
	// banner ignores it.
	BMessage drop(B_SIMPLE_DATA);
	drop.AddData("text/plain", B_MIME_TYPE, "zibby", 5);
	drop.AddInt32("zibby", 2);
	// The field has the right name but holds a string. The expected result is slot 0, as for a
	// missing field, and not the 2 in the text.
	BMessage wrongType(kMsgBannerFrame);
	wrongType.AddString("zibby", "2");

	// The shows member lists the slots expected before the marker frame; an empty list means that
	// the message leaves the banner alone.
	const struct {
		const char* what;
		BMessage message;
		std::vector<int> shows;
	} cases[] = {
		{"frame 2", frame(2), {2}},
		{"frame 0", frame(0), {0}},
		{"frame 5", frame(5), {}},
		{"frame -1", frame(-1), {}},
		{"frame far out of range", frame(0x7fffffff), {}},
		{"a frame message without zibby", BMessage(kMsgBannerFrame), {0}},
		{"a frame message whose zibby is no int32", wrongType, {0}},
		{"another code with zibby", withZibby(FourCC("abce")), {}},
		{"the about button's code", withZibby(kMsgAbout), {}},
		{"an about request", withZibby(B_ABOUT_REQUESTED), {}},
		{"a drop", drop, {}},
	};
	for (const auto& entry : cases) {
		const std::size_t before = Frames().size();
		BMessage copy(entry.message);
		About()->PostMessage(&copy);
		// Frame 4 marks the end of what this case did.
		PostFrame(4);
		std::vector<int> frames;
		ASSERT_TRUE(EventuallyOnDisplay([&] {
			frames = Frames();
			// The size is checked as well because the previous case also ended with frame 4, which
			// would satisfy the second condition at once.
			return frames.size() > before && frames.back() == 4;
		}, "frame 4")) << entry.what;
		// Takes what lies between the old end and the marker. For "frame 2" the new frames are 2,
		// 4 and this leaves {2}; for "frame 5" there is only the 4 and this is empty.
		std::vector<int> shown(frames.begin() + std::ptrdiff_t(before), frames.end() - 1);
		EXPECT_EQ(shown, entry.shows) << entry.what;
	}
	// One of the cases was an about request, but it was posted to the window. RequestAbout posts
	// to the application instead, and that is what shows the window.
	EXPECT_TRUE(HiddenAndOffScreen()) << "no message shows the window";
}

TEST(AboutWindow, EveryWindowShowsTheProgramsIcon)
{
	// The executable's large and mini icons, in the system palette.
	auto expected = [](const char (&type)[5], int side) {
		std::size_t size = 0;
		const auto* bytes = static_cast<const uint8*>(find_resource(FourCC(type), 101, &size));
		std::vector<uint32> pixels;
		// The resource must hold one palette index per pixel: 1024 bytes for the large icon, 256
		// for the mini one. Anything else returns an empty list, which the size assertions below
		// report.
		if (bytes == nullptr || size != std::size_t(side * side))
			return pixels;
		for (int i = 0; i < side * side; i++) {
			const palette_color c = PaletteColor(bytes[i]);
			pixels.push_back(c.alpha == 0 ? 0 : uint32(c.alpha) << 24 | uint32(c.red) << 16
				| uint32(c.green) << 8 | c.blue);
		}
		return pixels;
	};
	const std::vector<uint32> large = expected("ICON", 32);
	const std::vector<uint32> mini = expected("MICN", 16);
	ASSERT_EQ(large.size(), 32u * 32u);
	ASSERT_EQ(mini.size(), 16u * 16u);

	// A fully transparent pixel may still carry colour bits. They are cleared to 0, as in the
	// expected icons, so that only what can be seen is compared.
	auto visible = [](std::vector<uint32> pixels) {
		for (uint32& pixel : pixels) {
			if (pixel >> 24 == 0)
				pixel = 0;
		}
		return pixels;
	};
	for (BWindow* window : {static_cast<BWindow*>(Options()), static_cast<BWindow*>(Composer()),
			static_cast<BWindow*>(About())}) {
		EXPECT_EQ(visible(WindowIcon(window->DisplayId(), 32)), large) << window->Title();
		EXPECT_EQ(visible(WindowIcon(window->DisplayId(), 16)), mini) << window->Title();
	}
}
