// Ctrl+Q ends the program from any of its windows, as closing the options window
// does: every window goes. The test quits the application, so it runs in a
// process of its own, and ctest sees that process end with status 0.
#include <gtest/gtest.h>

#include "AppTest.h"
#include "OptionState.h"

using namespace apptest;

TEST(KeysQuit, CtrlQInTheComposerEndsTheProgram)
{
	my_app->Flame(0, "Bob", "Al", 0, 0, nullptr);
	ASSERT_TRUE(WaitFor([] { return IsOnScreen(Composer()->DisplayId()); }));
	const auto options = Options()->Port();
	const auto composer = Composer()->Port();
	const auto about = About()->Port();
	ASSERT_TRUE(PressKey(Composer()->DisplayId(), Key::Q, kControl));
	EXPECT_TRUE(GoneWithin(options));
	EXPECT_TRUE(GoneWithin(composer));
	EXPECT_TRUE(GoneWithin(about));
}
