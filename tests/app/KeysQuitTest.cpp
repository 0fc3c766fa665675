// Ctrl+Q ends the program from any of its windows, as closing the options window
// does: every window goes. The test quits the application, so it runs in a
// process of its own, and ctest sees that process end with status 0.
#include <gtest/gtest.h>

#include "AppTest.h"
#include "EventuallyOnDisplay.h"
#include "OptionState.h"

using namespace apptest;
using vexomat::testing::Eventually;
using vexomat::testing::EventuallyOnDisplay;

TEST(KeysQuit, CtrlQInTheComposerEndsTheProgram)
{
	my_app->Flame(0, "Bob", "Al", 0, 0, nullptr);
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(Composer()->DisplayId()); },
		"the composer on screen"));
	const auto options = Options()->Port();
	const auto composer = Composer()->Port();
	const auto about = About()->Port();
	ASSERT_TRUE(PressKey(Composer()->DisplayId(), Key::Q, kControl));
	EXPECT_TRUE(Eventually(Gone(options), "the options window to quit"));
	EXPECT_TRUE(Eventually(Gone(composer), "the composer window to quit"));
	EXPECT_TRUE(Eventually(Gone(about), "the about window to quit"));
}
