// Start-up as the user meets it: the options window alone on screen, the composer
// and about windows made but hidden; the banner frames decoded by the first about
// request, before the about window shows.
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <Eventually.h>

#include "AboutTestSupport.h"

using namespace apptest;

// Must run before the next test if both share a process: that one leaves the about window shown,
// and here it has to be hidden.
TEST(Startup, OnlyTheOptionsWindowIsOnScreen)
{
	MyWindow* options = Options();
	ASSERT_TRUE(EventuallyOnDisplay([&] { return IsOnScreen(options->DisplayId()); },
		"the options window on screen"));
	EXPECT_EQ(WindowTitle(options->DisplayId()), "Vexomat");
	EXPECT_EQ(ScreenFrame(options->DisplayId()), BRect(200, 100, 400, 450));
	EXPECT_FALSE(IsHidden(options));

	const struct {
		BWindow* window;
		const char* title;
		BRect frame;
	} hidden[] = {
		{Composer(), "VivadOvizid", BRect(425, 100, 725, 700)},
		{About(), "About Vexomat", BRect(200, 200, 643, 400)},
	};
	for (const auto& entry : hidden) {
		EXPECT_TRUE(IsHidden(entry.window)) << entry.title;
		EXPECT_FALSE(IsOnScreen(entry.window->DisplayId())) << entry.title;
		EXPECT_EQ(WindowTitle(entry.window->DisplayId()), entry.title);
		// The frame is read under the window's lock. The checks up to Unlock() are EXPECTs, so a
		// mismatch still reaches it and the lock is not left held.
		ASSERT_TRUE(entry.window->Lock());
		EXPECT_EQ(entry.window->Frame(), entry.frame) << entry.title;
		EXPECT_TRUE(entry.window->Thread() >= 0) << entry.title << ": its loop runs";
		entry.window->Unlock();
	}
}

TEST(Startup, TheBannerFramesAreDecodedByTheFirstAboutRequestNotBefore)
{
	ASSERT_TRUE(vexomat::testing::Eventually([] { return IsOnScreen(Options()->DisplayId()); },
		"the options window on screen"));
	for (int slot = 0; slot < 5; slot++)
		EXPECT_EQ(MyApplicationTestAccess::Picture(slot), nullptr) << slot << " before the request";

	RequestAbout();
	// The slots are read right after this wait with no wait of their own, so decoding has to be
	// finished by the time the window shows.
	ASSERT_TRUE(vexomat::testing::Eventually([] { return !IsHidden(About()); },
		"the about window shown"));
	for (int slot = 0; slot < 5; slot++) {
		BBitmap* picture = MyApplicationTestAccess::Picture(slot);
		ASSERT_NE(picture, nullptr) << slot;
		// BRect edges are inclusive, so this is 444 by 100 pixels, as wide as the about window's
		// frame (643 - 200 = 443).
		EXPECT_EQ(picture->Bounds(), BRect(0, 0, 443, 99)) << slot;
	}
}
