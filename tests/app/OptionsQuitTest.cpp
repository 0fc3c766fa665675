// Closing the options window ends the program: every window goes, the composer
// and the about window too, although their own close boxes only hide them. The
// test quits the application, so it runs in a process of its own, and ctest sees
// that process end with status 0.
#include <gtest/gtest.h>

#include "AppTest.h"

using namespace apptest;

TEST(OptionsQuit, TheCloseBoxEndsTheProgram)
{
	ASSERT_TRUE(WaitFor([] { return IsOnScreen(Options()->DisplayId()); }));
	// The about window on screen as well: it goes with the rest.
	ASSERT_EQ(be_app->PostMessage(B_ABOUT_REQUESTED), B_OK);
	ASSERT_TRUE(WaitFor([] { return IsOnScreen(About()->DisplayId()); }));
	const auto options = Options()->Port();
	const auto composer = Composer()->Port();
	const auto about = About()->Port();
	ASSERT_TRUE(CloseBox(Options()->DisplayId()));
	EXPECT_TRUE(GoneWithin(options));
	EXPECT_TRUE(GoneWithin(composer));
	EXPECT_TRUE(GoneWithin(about));
}
