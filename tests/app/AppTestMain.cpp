// Runs the program's application object on the main thread, as main does, and the
// tests on a second thread; when they are done the application is asked to quit
// the way closing the options window asks it.
#include <cstdlib>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

#include <AppDefs.h>

#include "AppTest.h"
#include "OptionState.h"

MyApplication& MyApplicationTestAccess::Of()
{
	return *my_app;
}

namespace apptest {

namespace {

ChildRun gChildRun = nullptr;

}

bool SetChildRun(ChildRun run)
{
	gChildRun = run;
	return true;
}

bool IsHidden(BWindow* window)
{
	return window->IsHidden();
}

uint32 ViewId(BWindow* window, const char* name)
{
	if (!window->Lock())
		return 0;
	BView* view = window->FindView(name);
	const uint32 id = view != nullptr ? view->DisplayId() : 0;
	window->Unlock();
	return id;
}

std::function<bool()> Gone(std::shared_ptr<BPrivate::LooperPort> port)
{
	return [port = std::move(port)] { return port->IsGone(); };
}

void QuitApplication()
{
	be_app->PostMessage(B_QUIT_REQUESTED);
}

}	// namespace apptest

int main(int argc, char** argv)
{
	// Offscreen unless the run asks for a real display.
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	::testing::InitGoogleTest(&argc, argv);
	if (::testing::GTEST_FLAG(list_tests))
		return RUN_ALL_TESTS();

	MyApplication* app = new MyApplication();
	my_app = app;
	std::srand(unsigned(std::time(nullptr)));

	const bool childRun = apptest::gChildRun != nullptr
		&& std::getenv(apptest::kChildRun) != nullptr;
	int result = 1;
	std::thread tests([&] {
		result = childRun ? apptest::gChildRun() : RUN_ALL_TESTS();
		apptest::QuitApplication();
	});
	app->Run();
	tests.join();
	delete app;
	return result;
}
