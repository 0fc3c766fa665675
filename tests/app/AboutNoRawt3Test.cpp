// A program built without banner frame 'RAWT' 3: slot 2 of the banner is null, so
// that frame shows no picture; the about window still animates, hides and quits.
#include <gtest/gtest.h>

#include "AboutTestSupport.h"

using namespace apptest;

TEST(AboutWithoutFrame, TheMissingFrameShowsNoPictureAndTheWindowWorksOn)
{
	RecordPictures(Banner());
	RequestAbout();
	ASSERT_TRUE(EventuallyOnDisplay([] { return !IsHidden(About()) && IsOnScreen(About()->DisplayId()); },
		"the about window shown and on screen"));
	ASSERT_EQ(MyApplicationTestAccess::Picture(2), nullptr);

	std::vector<int> frames;
	ASSERT_TRUE(EventuallyOnDisplay([&] {
		frames = Frames();
		return frames.size() >= 10;
	}, "ten of the banner's frames"));
	EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 10),
		(std::vector<int>{4, 3, kNoPicture, 1, 0, 4, 3, kNoPicture, 1, 0}));

	// While that frame stands the banner is blank: the window's black shows.
	EXPECT_TRUE(EventuallyOnDisplay([] { return AllBlack(GrabView(Banner())); },
		"the banner drawn black"));

	ASSERT_TRUE(CloseBox(About()->DisplayId()));
	EXPECT_TRUE(EventuallyOnDisplay([] { return IsHidden(About()) && !IsOnScreen(About()->DisplayId()); },
		"the about window hidden and off screen"));
	RequestAbout();
	EXPECT_TRUE(EventuallyOnDisplay([] { return !IsHidden(About()) && IsOnScreen(About()->DisplayId()); },
		"the about window shown and on screen"));
	// The application then quits with the window on screen (the harness's quit).
}
