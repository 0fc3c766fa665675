/*
 * Runs a stored script on a second thread while Run() loops.
 */
#include "KitAppFixture.h"

void TestApp::ReadyToRun()
{
	fScriptThread = std::thread([this] {
		fScript();
		if (quitAtEnd)
			PostMessage(B_QUIT_REQUESTED);
	});
}

void TestApp::RunScript(std::function<void()> script)
{
	fScript = std::move(script);
	Run();
	// Joinable only once ReadyToRun() has run.
	fScriptThread.join();
}
