// Quitting the application with the about window hidden or animating: the timer
// thread ends without another post and the window goes, although its close box
// only hides it. Each test quits the application, so each runs in a process of
// its own (as ctest runs them). Built with AddressSanitizer, these also show that
// no frame is drawn from a released image.
#include <gtest/gtest.h>

#include <LooperPort.h>

#include "AboutTestSupport.h"

using namespace apptest;
using namespace std::chrono_literals;

namespace {

bool TimerGone()
{
	return find_thread("Timer thread") == B_NAME_NOT_FOUND;
}

// Set once a test here has quit the application: the windows are gone then.
bool gQuit = false;

void QuitAndWait()
{
	// The queue outlives the window, so it tells when the window has quit.
	const std::shared_ptr<BPrivate::LooperPort> port = About()->Port();
	gQuit = true;
	QuitApplication();
	// Without display round trips: once the application quits, its loop no longer
	// answers test input.
	EXPECT_TRUE(Eventually(TimerGone, "the timer thread to end"));
	EXPECT_TRUE(Eventually(Gone(port), "the about window to quit"));
}

}	// namespace

TEST(AboutQuit, WhileHiddenTheTimerEndsWithoutPostingAgain)
{
	if (gQuit)
		GTEST_SKIP() << "the application has quit already: run each test on its own";
	RecordPictures(Banner());
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay([] { return Frames().size() >= 3; }, "the banner's frames"));
	ASSERT_TRUE(CloseBox(About()->DisplayId()));
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsHidden(About()); }, "the about window hidden"));
	// 1 then 3, which the timer never posts in a row: what the timer posted
	// before it paused has been shown once these are.
	const std::size_t before = Frames().size();
	PostFrame(1);
	PostFrame(3);
	ASSERT_TRUE(EventuallyOnDisplay([&] {
		const std::vector<int> frames = Frames();
		return frames.size() >= before + 2 && frames[frames.size() - 2] == 1
			&& frames.back() == 3;
	}, "frame 1 and then frame 3"));
	const std::size_t settled = Frames().size();
	EXPECT_FALSE(TimerGone()) << "paused, not ended";

	const uint32 banner = Banner();
	QuitAndWait();
	EXPECT_EQ(Frames(banner).size(), settled) << "no frame after the pause";
}

TEST(AboutQuit, WhileAnimatingTheWindowGoesWithoutBeingAsked)
{
	if (gQuit)
		GTEST_SKIP() << "the application has quit already: run each test on its own";
	RecordPictures(Banner());
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay([] { return Frames().size() >= 3; }, "the banner's frames"));
	ASSERT_FALSE(IsHidden(About()));

	const uint32 banner = Banner();
	QuitAndWait();
	const std::vector<int> frames = Frames(banner);
	EXPECT_GE(frames.size(), 3u);
	for (int slot : frames)
		EXPECT_GE(slot, 0) << "every picture shown was one of the frames";
}
