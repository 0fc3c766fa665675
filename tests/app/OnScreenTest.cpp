// What the window manager shows of the program, on a real X server with openbox
// (XSession.h): a flame brings back a composer the user minimized, on the
// workspace on screen; an alert has no title at all.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <AlertTestInput.h>
#include <TextControl.h>

#include "ComposerTestSupport.h"
#include "OptionsTestSupport.h"
#include "XSession.h"

using namespace apptest;
using namespace std::chrono_literals;
using namespace xsession;

namespace {

// As the window manager keeps it: "Normal", "Iconic" or "Withdrawn".
std::string WmState(const std::string& xid)
{
	const std::string state = Output("xprop -id " + xid + " WM_STATE");
	for (const char* name : {"Normal", "Iconic", "Withdrawn"}) {
		if (state.find(std::string("window state: ") + name) != std::string::npos)
			return name;
	}
	return state;
}

bool NetWmHidden(const std::string& xid)
{
	return Output("xprop -id " + xid + " _NET_WM_STATE").find("_NET_WM_STATE_HIDDEN")
		!= std::string::npos;
}

bool Viewable(const std::string& xid)
{
	return Output("xwininfo -id " + xid).find("Map State: IsViewable") != std::string::npos;
}

// Shown and not minimized on the desktop on screen.
bool ShownOnCurrentDesktop(const std::string& xid)
{
	return WmState(xid) == "Normal" && !NetWmHidden(xid) && Viewable(xid)
		&& DesktopOf(xid) == CurrentDesktop();
}

// The managed windows that are transient for another one (dialogs).
std::vector<std::string> DialogXIds()
{
	std::vector<std::string> dialogs;
	std::string list = Output("xprop -root _NET_CLIENT_LIST");
	const std::size_t hash = list.find('#');
	if (hash == std::string::npos)
		return dialogs;
	std::istringstream ids(list.substr(hash + 1));
	std::string id;
	while (ids >> id) {
		if (id.back() == ',')
			id.pop_back();
		if (Output("xprop -id " + id + " WM_TRANSIENT_FOR").find("window id #")
				!= std::string::npos)
			dialogs.push_back(id);
	}
	return dialogs;
}

void SetTo(const char* text)
{
	Locked([text](MyTWindow* w) {
		w->To->SetText(text);
		return 0;
	});
}

}	// namespace

TEST(OnScreen, AFlameBringsBackAMinimizedComposerOnTheCurrentWorkspace)
{
	ASSERT_TRUE(gXSession);
	ASSERT_EQ(gSetupError, "");
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(Options()->DisplayId()); },
		"the options window on screen"));
	StdoutCapture out;
	ASSERT_TRUE(PressFlame(out));
	std::string composer;
	ASSERT_TRUE(EventuallyOnDisplay([&] {
		composer = WindowXId("VivadOvizid");
		return !composer.empty() && ShownOnCurrentDesktop(composer);
	}, "the composer shown on the current desktop"));

	const struct {
		const char* what;
		const char* desktopAfterMinimizing;
	} cases[] = {
		{"minimized on the workspace on screen", "0"},
		{"minimized, then the user went to another workspace", "1"},
		{"minimized there, then the user came back", "0"},
	};
	for (const auto& entry : cases) {
		Output("xdotool windowminimize " + composer);
		ASSERT_TRUE(EventuallyOnDisplay([&] { return WmState(composer) == "Iconic"; },
			"the composer minimized")) << entry.what;
		EXPECT_TRUE(NetWmHidden(composer)) << entry.what;
		EXPECT_TRUE(EventuallyOnDisplay([] { return IsHidden(Composer()); }, "the composer hidden"))
			<< entry.what << ": the window does not know it is minimized";
		Output(std::string("xdotool set_desktop ") + entry.desktopAfterMinimizing);
		ASSERT_TRUE(EventuallyOnDisplay([&] { return CurrentDesktop() == entry.desktopAfterMinimizing; },
			"the desktop to change"))
			<< entry.what;

		ASSERT_TRUE(PressFlame(out)) << entry.what;
		EXPECT_TRUE(EventuallyOnDisplay([&] { return ShownOnCurrentDesktop(composer); },
			"the composer shown on the current desktop"))
			<< entry.what << ": WM_STATE " << WmState(composer) << ", hidden "
			<< NetWmHidden(composer) << ", desktop " << DesktopOf(composer) << " of "
			<< CurrentDesktop();
		EXPECT_FALSE(IsHidden(Composer())) << entry.what;
	}
	Output("xdotool set_desktop 0");
}

TEST(OnScreen, AlertsHaveNoTitle)
{
	ASSERT_TRUE(gXSession);
	ASSERT_EQ(gSetupError, "");
	StdoutCapture out;
	ASSERT_TRUE(PressFlame(out));
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(ComposerId()); },
		"the composer on screen"));

	const struct {
		const char* what;
		const char* to;
		Key answer;
	} cases[] = {
		{"the alert for an empty To", "", Key::Enter},
		{"the confirmation", "nobody@example.org", Key::Escape},
	};
	for (const auto& entry : cases) {
		SetTo(entry.to);
		PressSend();
		ASSERT_TRUE(WaitForAlert()) << entry.what;
		std::vector<std::string> dialogs;
		ASSERT_TRUE(EventuallyOnDisplay([&] {
			dialogs = DialogXIds();
			return dialogs.size() == 1 && Viewable(dialogs.front());
		}, "one viewable dialog")) << entry.what;
		// xprop shows a property of no bytes as its name, its type and " = ".
		EXPECT_EQ(Output("xprop -id " + dialogs.front() + " WM_NAME"), "WM_NAME(STRING) =")
			<< entry.what;
		EXPECT_EQ(Output("xprop -id " + dialogs.front() + " _NET_WM_NAME"),
			"_NET_WM_NAME(UTF8_STRING) =") << entry.what;
		ASSERT_TRUE(PressAlertKey(ComposerId(), entry.answer)) << entry.what;
		ASSERT_TRUE(WaitForNoAlert()) << entry.what;
	}
}

// LeakSanitizer builds: Qt's xcb platform leaves one buffer of the system's D-Bus
// library behind at exit, which is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libdbus-1.so\n";
}
