// Runs a plain application object on the main thread, as vexomat-mail-settings'
// main does, and the tests on a second thread; each test opens its own settings
// window on a settings file of its own.
#include <atomic>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Application.h>
#include <MailMessage.h>

namespace {

std::atomic<bool> gTestsDone{false};

// A window closed by a test asks the application to quit, as in the program; only
// the end of the tests ends it here.
class SettingsTestApp : public BApplication {
public:
	SettingsTestApp() : BApplication("application/x-vnd.Orvak-VXT-MailSettings-Test") {}

	bool QuitRequested() override
	{
		if (!gTestsDone)
			return false;
		BMailMessage::CancelAll();
		return true;
	}
};

}	// namespace

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	::testing::InitGoogleTest(&argc, argv);
	if (::testing::GTEST_FLAG(list_tests))
		return RUN_ALL_TESTS();

	BApplication::SetDesktopId("org.vexomat.Vexomat.MailSettings");
	SettingsTestApp* app = new SettingsTestApp();
	int result = 1;
	std::thread tests([&] {
		result = RUN_ALL_TESTS();
		gTestsDone = true;
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	app->Run();
	tests.join();
	delete app;
	return result;
}
