// A BApplication for tests: Run() on the test's main thread (Qt's), while a
// script runs on a thread of its own and asks the application to quit at its end.
// OnDisplay runs a function on the main thread, in order with every display
// command posted before it, and waits for its result.
#pragma once

#include <Application.h>
#include <Display.h>

#include <functional>
#include <future>
#include <thread>

#include "Eventually.h"

using vexomat::testing::Eventually;

class TestApp : public BApplication {
public:
	TestApp() : BApplication("application/x-vnd.test-kits") {}

	void ReadyToRun() override;
	// Runs the script and returns once Run() has.
	void RunScript(std::function<void()> script);

	// Set to false when the script ends the application itself.
	bool quitAtEnd = true;

private:
	std::function<void()> fScript;
	std::thread fScriptThread;
};

// Any thread but the main one.
template<typename Result>
Result OnDisplay(std::function<Result()> function);

template<typename Result>
Result OnDisplay(std::function<Result()> function)
{
	std::promise<Result> result;
	display::Post(display::RunOnDisplay{[&] { result.set_value(function()); }});
	return result.get_future().get();
}

// A condition for Eventually: the looper has quit, so its Lock() fails. The object
// must still exist (the application deletes its windows only when it quits).
inline bool IsGone(BLooper* looper)
{
	if (!looper->Lock())
		return true;
	looper->Unlock();
	return false;
}
