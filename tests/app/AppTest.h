// The in-process GUI tests of the program: the real MyApplication runs on the main
// thread on Qt's offscreen platform, while the tests run on a second thread and
// drive the windows through the display's own input path (TestInput.h).
// Each test runs in a process of its own (one application per process).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <LooperPort.h>
#include <TestInput.h>
#include <Window.h>

#include "AboutWindow.h"
#include "EventuallyOnDisplay.h"
#include "MyApplication.h"
#include "MyTWindow.h"
#include "MyWindow.h"

struct MyApplicationTestAccess {
	static MyWindow* Options() { return Of().W; }
	static MyTWindow* Composer() { return Of().T; }
	static AboutWindow* About() { return Of().A; }
	static BBitmap* Picture(int slot) { return Of().aboutpics[slot]; }
	// On the application thread: what the first about request does to the banner.
	static void DecodeBanner() { Of().DecodeBanner(); }
	static MyApplication& Of();
};

namespace apptest {

using namespace display::testing;
using vexomat::testing::Eventually;
using vexomat::testing::EventuallyOnDisplay;
using vexomat::testing::Never;

inline MyWindow* Options() { return MyApplicationTestAccess::Options(); }
inline MyTWindow* Composer() { return MyApplicationTestAccess::Composer(); }
inline AboutWindow* About() { return MyApplicationTestAccess::About(); }

// IsHidden() of a window, asked the way the program asks it.
bool IsHidden(BWindow* window);
// The display id of a window's view with that name (0 when there is none).
uint32 ViewId(BWindow* window, const char* name);

// A condition for Eventually: the looper behind the port has quit. Take the port
// while the window exists: after the quit the window object is deleted, and the
// display no longer answers, so only the port may be asked (and Eventually without
// a display round trip waits for it).
std::function<bool()> Gone(std::shared_ptr<BPrivate::LooperPort> port);

// A test program may hold one run that is not a test of its own: one of its tests
// starts the program again with kChildRun set in the environment, and main then
// runs that instead of the tests. The run returns the program's exit status.
constexpr const char* kChildRun = "VEXOMAT_TEST_CHILD_RUN";
using ChildRun = int (*)();
// Names the program's child run; true, so that it can initialise a constant.
bool SetChildRun(ChildRun run);

// What main does before Run(): the program's own start-up, minus single launch.
// Returns once the application object exists and its loop runs.
void QuitApplication();

}	// namespace apptest
