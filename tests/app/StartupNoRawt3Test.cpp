// A program built without banner frame 'RAWT' 3 starts as usual; once the banner
// is decoded (the first about request), only that slot stays empty.
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Eventually.h>

#include "AboutTestSupport.h"

using namespace apptest;

TEST(StartupWithoutFrame, OnlyTheMissingSlotIsEmpty)
{
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(Options()->DisplayId()); },
		"the options window on screen"));
	EXPECT_TRUE(IsHidden(About()));
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay([] { return !IsHidden(About()); }, "the about window shown"));
	for (int slot = 0; slot < 5; slot++) {
		if (slot == 2)
			EXPECT_EQ(MyApplicationTestAccess::Picture(slot), nullptr);
		else
			EXPECT_NE(MyApplicationTestAccess::Picture(slot), nullptr) << slot;
	}
}
