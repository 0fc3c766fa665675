// An about request while the about window sits on another workspace brings it to
// the workspace on screen, in front, with the focus. This program runs on a real X
// server with a window manager (XSession.h).
#include <gtest/gtest.h>

#include <string>

#include "AboutTestSupport.h"
#include "XSession.h"

using namespace apptest;
using namespace std::chrono_literals;
using namespace xsession;

namespace {

// The window at the top of the window manager's stacking order.
std::string TopWindow()
{
	const std::string list = Output("xprop -root _NET_CLIENT_LIST_STACKING");
	const std::size_t last = list.find_last_of(' ');
	if (last == std::string::npos)
		return "";
	return std::to_string(std::stoul(list.substr(last + 1), nullptr, 16));
}

bool AboutIsActive()
{
	if (!About()->Lock())
		return false;
	const bool active = About()->IsActive();
	About()->Unlock();
	return active;
}

}	// namespace

TEST(AboutWorkspace, AnAboutRequestBringsTheWindowToTheCurrentWorkspaceInFront)
{
	ASSERT_TRUE(gXSession);
	ASSERT_EQ(gSetupError, "");
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(Options()->DisplayId()); },
		"the options window on screen"));

	RequestAbout();
	std::string about;
	ASSERT_TRUE(EventuallyOnDisplay([&] {
		about = WindowXId("About Vexomat");
		return !about.empty() && DesktopOf(about) == "0";
	}, "the about window on desktop 0"));

	const struct {
		const char* what;
		bool closeFirst;
		const char* desktop;
	} cases[] = {
		{"on screen on another workspace", false, "1"},
		{"closed on another workspace", true, "0"},
		{"on screen on another workspace again", false, "1"},
	};
	for (const auto& entry : cases) {
		if (entry.closeFirst) {
			ASSERT_TRUE(CloseBox(About()->DisplayId())) << entry.what;
			ASSERT_TRUE(EventuallyOnDisplay([] { return IsHidden(About()); },
				"the about window hidden")) << entry.what;
		}
		Output(std::string("xdotool set_desktop ") + entry.desktop);
		ASSERT_TRUE(EventuallyOnDisplay([&] { return CurrentDesktop() == entry.desktop; },
			"the desktop to change")) << entry.what;
		ASSERT_NE(DesktopOf(about), entry.desktop) << entry.what;

		RequestAbout();
		EXPECT_TRUE(EventuallyOnDisplay([&] { return DesktopOf(about) == entry.desktop; },
			"the about window on the desktop"))
			<< entry.what << ": the window is on desktop " << DesktopOf(about);
		EXPECT_TRUE(EventuallyOnDisplay([&] { return Output("xdotool getactivewindow") == about; },
			"the about window active"))
			<< entry.what << ": it has the focus";
		EXPECT_TRUE(EventuallyOnDisplay([&] { return TopWindow() == about; },
			"the about window on top"))
			<< entry.what << ": it is in front";
		EXPECT_TRUE(EventuallyOnDisplay(AboutIsActive, "the about window to know it is active"))
			<< entry.what;
		EXPECT_FALSE(IsHidden(About())) << entry.what;
		EXPECT_EQ(CurrentDesktop(), entry.desktop) << entry.what << ": the user stays where he is";
	}
}

// LeakSanitizer builds: Qt's xcb platform leaves one buffer of the system's D-Bus
// library behind at exit, which is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libdbus-1.so\n";
}
