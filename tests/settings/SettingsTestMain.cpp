// Runs a plain application object on the main thread, as vexomat-mail-settings'
// main does, and the tests on a second thread; each test opens its own settings
// window on a settings file of its own. The desktop's mail program is "Fake Mail",
// registered for mailto: in a data folder of the run's own.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

// XDG_DATA_HOME with Fake Mail as the default for mailto: (GIO reads
// mimeapps.list there too); removed at the end.
class FakeMailDesktop {
public:
	FakeMailDesktop()
	{
		char pattern[] = "/tmp/vexomat-settings-data-XXXXXX";
		if (mkdtemp(pattern) == nullptr)
			return;
		fDir = pattern;
		std::filesystem::create_directories(fDir + "/applications");
		std::ofstream(fDir + "/applications/fake-mail.desktop")
			<< "[Desktop Entry]\nType=Application\nName=Fake Mail\nExec=/bin/true %u\n"
			"MimeType=x-scheme-handler/mailto;\n";
		std::ofstream(fDir + "/applications/mimeapps.list")
			<< "[Default Applications]\nx-scheme-handler/mailto=fake-mail.desktop\n";
		setenv("XDG_DATA_HOME", fDir.c_str(), 1);
	}
	~FakeMailDesktop()
	{
		if (!fDir.empty())
			std::filesystem::remove_all(fDir);
	}

private:
	std::string fDir;
};

}	// namespace

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	::testing::InitGoogleTest(&argc, argv);
	if (::testing::GTEST_FLAG(list_tests))
		return RUN_ALL_TESTS();

	const FakeMailDesktop desktop;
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
