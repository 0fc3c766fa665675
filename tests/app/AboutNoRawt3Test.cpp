// A program built without banner frame 'RAWT' 3: slot 2 of the banner is null, so
// that frame shows no picture; the about window still animates, hides and quits.
#include <gtest/gtest.h>

#include "AboutTestSupport.h"

using namespace apptest;

TEST(AboutWithoutFrame, TheMissingFrameShowsNoPictureAndTheWindowWorksOn)
{
	RecordPictures(Banner());
	RequestAbout();
	ASSERT_TRUE(WaitFor([] { return !IsHidden(About()) && IsOnScreen(About()->DisplayId()); }));
	ASSERT_EQ(MyApplicationTestAccess::Picture(2), nullptr);

	std::vector<int> frames;
	ASSERT_TRUE(WaitFor([&] {
		frames = Frames();
		return frames.size() >= 10;
	}));
	EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 10),
		(std::vector<int>{4, 3, kNoPicture, 1, 0, 4, 3, kNoPicture, 1, 0}));

	// While that frame stands the banner is blank: the window's black shows.
	EXPECT_TRUE(WaitFor([] { return AllBlack(GrabView(Banner())); }));

	ASSERT_TRUE(CloseBox(About()->DisplayId()));
	EXPECT_TRUE(WaitFor([] { return IsHidden(About()) && !IsOnScreen(About()->DisplayId()); }));
	RequestAbout();
	EXPECT_TRUE(WaitFor([] { return !IsHidden(About()) && IsOnScreen(About()->DisplayId()); }));
	// The application then quits with the window on screen (the harness's quit).
}
