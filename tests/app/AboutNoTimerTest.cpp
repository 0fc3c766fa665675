// The about window when its timer thread cannot be made: spawn_thread fails from
// before the application object exists, so the window has no timer. It shows,
// hides and quits as usual, and its banner never gets a picture.
#include <gtest/gtest.h>

#include "AboutTestSupport.h"

using namespace apptest;
using namespace std::chrono_literals;

namespace {

// Runs before main makes the application object.
const bool gNoThreads = [] {
	set_spawn_thread_failure_for_testing(true);
	return true;
}();

bool Shown()
{
	return !IsHidden(About()) && IsOnScreen(About()->DisplayId());
}

bool Hidden()
{
	return IsHidden(About()) && !IsOnScreen(About()->DisplayId());
}

}	// namespace

TEST(AboutWithoutTimer, ShowsHidesAndQuitsWithoutAPicture)
{
	ASSERT_TRUE(gNoThreads);
	EXPECT_EQ(find_thread("Timer thread"), B_NAME_NOT_FOUND);
	RecordPictures(Banner());

	for (int round = 0; round < 2; round++) {
		RequestAbout();
		ASSERT_TRUE(EventuallyOnDisplay(Shown, "the about window shown")) << round;
		RequestAbout();
		EXPECT_TRUE(Never([] { return !Shown() || !Frames().empty(); },
			"a second request hid the window or drew a frame", 500ms)) << round;
		EXPECT_TRUE(AllBlack(GrabView(Banner()))) << round;
		ASSERT_TRUE(CloseBox(About()->DisplayId())) << round;
		ASSERT_TRUE(EventuallyOnDisplay(Hidden, "the about window hidden")) << round;
	}
	// Shown once more, the window goes when the application quits (the harness's
	// quit); the process ends normally.
	RequestAbout();
	EXPECT_TRUE(EventuallyOnDisplay(Shown, "the about window shown"));
	EXPECT_TRUE(Frames().empty());
}
