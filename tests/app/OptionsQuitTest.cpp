// Closing the options window ends the program: every window goes, the composer
// and the about window too, although their own close boxes only hide them. The
// test quits the application, so it runs in a process of its own, and ctest sees
// that process end with status 0.
#include <gtest/gtest.h>

#include "AppTest.h"

using namespace apptest;
using namespace std::chrono_literals;

TEST(OptionsQuit, TheCloseBoxEndsTheProgram)
{
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(Options()->DisplayId()); },
		"the options window on screen"));
	// The about window on screen as well: it goes with the rest.
	ASSERT_EQ(be_app->PostMessage(B_ABOUT_REQUESTED), B_OK);
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(About()->DisplayId()); },
		"the about window on screen"));
	const auto options = Options()->Port();
	const auto composer = Composer()->Port();
	const auto about = About()->Port();
	ASSERT_TRUE(CloseBox(Options()->DisplayId()));
	EXPECT_TRUE(Eventually(Gone(options), "the options window to quit", 60s));
	EXPECT_TRUE(Eventually(Gone(composer), "the composer to quit", 60s));
	EXPECT_TRUE(Eventually(Gone(about), "the about window to quit", 60s));
}
