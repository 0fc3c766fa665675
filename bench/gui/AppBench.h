// What the benchmarks of the whole application share: its windows, the composer's
// text view, and a main that runs the application's loop on the main thread and
// the benchmarks on a second one, once the options window is on screen.
#pragma once

#include <cstdlib>
#include <ctime>
#include <thread>

#include <benchmark/benchmark.h>

#include <AppDefs.h>
#include <TestInput.h>
#include <TextView.h>
#include <View.h>

#include "EventuallyOnDisplay.h"
#include "MyApplication.h"
#include "MyTWindow.h"
#include "MyWindow.h"
#include "OptionState.h"

struct MyApplicationTestAccess {
	static MyWindow* Options() { return my_app->W; }
	static MyTWindow* Composer() { return my_app->T; }
};

namespace app_bench {

using Access = MyApplicationTestAccess;

// The composer's body; the caller holds the composer's lock.
inline BTextView* ComposerTextView()
{
	return Access::Composer()->Txt_Ctl;
}

// Runs the application, and the benchmarks the command line selects beside it.
inline int Run(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	MyApplication* app = new MyApplication();
	my_app = app;
	std::srand(unsigned(std::time(nullptr)));
	std::thread bench([] {
		vexomat::testing::EventuallyOnDisplay([] {
			return display::testing::IsOnScreen(Access::Options()->DisplayId());
		}, "the options window on screen");
		benchmark::RunSpecifiedBenchmarks();
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	app->Run();
	bench.join();
	delete app;
	return 0;
}

}	// namespace app_bench
