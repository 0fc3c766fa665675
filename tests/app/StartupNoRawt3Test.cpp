// A program built without banner frame 'RAWT' 3 starts as usual; only that slot of
// the banner stays empty.
#include <gtest/gtest.h>

#include <Bitmap.h>

#include "AppTest.h"

using namespace apptest;

TEST(StartupWithoutFrame, OnlyTheMissingSlotIsEmpty)
{
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(Options()->DisplayId()); },
		"the options window on screen"));
	for (int slot = 0; slot < 5; slot++) {
		if (slot == 2)
			EXPECT_EQ(MyApplicationTestAccess::Picture(slot), nullptr);
		else
			EXPECT_NE(MyApplicationTestAccess::Picture(slot), nullptr) << slot;
	}
	EXPECT_TRUE(IsHidden(About()));
}
