// Closing the options window ends the program: every window goes, the composer
// and the about window too, although their own close boxes only hide them. The
// test quits the application, so it runs in a process of its own, and ctest sees
// that process end with status 0.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "AppTest.h"

using namespace apptest;
using namespace std::chrono_literals;

namespace {

// Polls without the display: once the application quits, its loop no longer
// answers test input.
bool Gone(BWindow* window)
{
	const auto deadline = std::chrono::steady_clock::now() + 60s;
	while (window->Lock()) {
		window->Unlock();
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(5ms);
	}
	return true;
}

}	// namespace

TEST(OptionsQuit, TheCloseBoxEndsTheProgram)
{
	ASSERT_TRUE(WaitFor([] { return IsOnScreen(Options()->DisplayId()); }));
	// The about window on screen as well: it goes with the rest.
	ASSERT_EQ(be_app->PostMessage(B_ABOUT_REQUESTED), B_OK);
	ASSERT_TRUE(WaitFor([] { return IsOnScreen(About()->DisplayId()); }));
	ASSERT_TRUE(CloseBox(Options()->DisplayId()));
	EXPECT_TRUE(Gone(Options()));
	EXPECT_TRUE(Gone(Composer()));
	EXPECT_TRUE(Gone(About()));
}
