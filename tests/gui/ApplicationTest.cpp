#include <Application.h>
#include <OS.h>
#include <Window.h>

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "KitAppFixture.h"
#include "SingleLaunch.h"

namespace {

int CountThreads()
{
	int count = 0;
	if (DIR* tasks = opendir("/proc/self/task")) {
		while (dirent* entry = readdir(tasks))
			count += entry->d_name[0] != '.';
		closedir(tasks);
	}
	return count;
}

// The threads of Qt's own pool, by the name Qt gives them.
int CountPoolThreads()
{
	int count = 0;
	for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
		std::ifstream comm(task.path() / "comm");
		std::string name;
		count += std::getline(comm, name) && name == "Thread (pooled)";
	}
	return count;
}

// Belongs to the thread that first reaches Here() and goes when that thread ends,
// slowly: what a loaded machine does to a thread that is ending.
struct SlowToEnd {
	static void Here()
	{
		thread_local SlowToEnd mine;
		(void)mine;
	}
	~SlowToEnd() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
};

// What happened to one window, kept outside the window because it is deleted.
struct Fate {
	std::atomic<bool> quitOnOwnThread{false};
	std::atomic<int> quits{0};
	std::atomic<bool> deleted{false};
	std::atomic<bool> deletedOnMainThread{false};
	std::atomic<bool> threadEndedBeforeDelete{false};
};

const std::thread::id gMainThread = std::this_thread::get_id();

class FateWindow : public BWindow {
public:
	FateWindow(const char* title, Fate& fate)
		: BWindow(BRect(10, 10, 110, 110), title, B_TITLED_WINDOW, 0), fFate(fate) {}
	~FateWindow() override
	{
		fFate.deleted = true;
		fFate.deletedOnMainThread = std::this_thread::get_id() == gMainThread;
		// The window's thread must be gone: its lock can no longer be taken.
		fFate.threadEndedBeforeDelete = !Lock();
	}
	void Quit() override
	{
		++fFate.quits;
		fFate.quitOnOwnThread = IsLooperThread() || Thread() < 0;
		BWindow::Quit();
	}

private:
	Fate& fFate;
};

// Like the about window: a hidden window whose timer thread posts while shown.
class TimerWindow : public FateWindow {
public:
	TimerWindow(Fate& fate) : FateWindow("timer", fate)
	{
		fTimer = spawn_thread(Tick, "Timer thread", B_LOW_PRIORITY, this);
	}
	void Show() override
	{
		resume_thread(fTimer);
		FateWindow::Show();
	}
	void Quit() override
	{
		kill_thread(fTimer);
		FateWindow::Quit();
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == FourCC("tick"))
			++ticks;
	}

	static std::atomic<int> ticks;

private:
	static int32 Tick(void* data)
	{
		BMessage tick(FourCC("tick"));
		for (;;) {
			static_cast<BWindow*>(data)->PostMessage(&tick);
			snooze(2000);
		}
		return 1;
	}

	thread_id fTimer;
};

std::atomic<int> TimerWindow::ticks{0};

}

TEST(Application, QuitEndsShownHiddenAndUnstartedWindowsJoinsTheirThreadsAndDeletesThem)
{
	// A first thread, so that any helper thread a sanitizer starts is counted too.
	std::thread([] {}).join();
	const int threadsBefore = CountThreads();
	Fate shown, hidden, unstarted, timer, selfQuit;
	{
		TestApp app;
		(new FateWindow("shown", shown))->Show();
		(new FateWindow("hidden", hidden))->Run();
		new FateWindow("unstarted", unstarted);
		auto* timerWindow = new TimerWindow(timer);
		auto* quitter = new FateWindow("quits by itself", selfQuit);
		quitter->Show();
		app.RunScript([&] {
			timerWindow->Show();
			ASSERT_TRUE(Eventually([] { return TimerWindow::ticks.load() >= 3; },
				"the timer window's ticks"));
			quitter->PostMessage(B_QUIT_REQUESTED);
			ASSERT_TRUE(Eventually([&] { return IsGone(quitter); }, "the window to quit itself"));
			EXPECT_FALSE(selfQuit.deleted) << "a window is deleted only once the application quits";
		});
		for (Fate* fate : {&shown, &hidden, &unstarted, &timer, &selfQuit}) {
			EXPECT_EQ(fate->quits.load(), 1);
			EXPECT_TRUE(fate->quitOnOwnThread);
			EXPECT_TRUE(fate->deleted);
			EXPECT_TRUE(fate->deletedOnMainThread);
			EXPECT_TRUE(fate->threadEndedBeforeDelete);
		}
	}
	EXPECT_EQ(CountThreads(), threadsBefore) << "a thread outlived the application";
}

// Qt paints large areas and scales images on the threads of its pool. Once the
// application is gone they have ended, even one slow to end: one still ending at
// the program's exit would keep Qt's record of it for good.
TEST(Application, QtsPoolThreadsHaveEndedOnceTheApplicationIsGone)
{
	{
		TestApp app;
		app.RunScript([] {
			OnDisplay<bool>([] {
				QThreadPool::globalInstance()->start([] { SlowToEnd::Here(); });
				return true;
			});
			ASSERT_TRUE(Eventually([] { return CountPoolThreads() > 0; }, "a thread in Qt's pool"));
		});
	}
	EXPECT_EQ(CountPoolThreads(), 0) << "a thread of Qt's pool outlived the application";
}

TEST(Application, QuitAndAboutRequestsReachTheirHooksOnTheApplicationThread)
{
	struct Hooks : TestApp {
		bool QuitRequested() override
		{
			onMainThread = onMainThread && std::this_thread::get_id() == gMainThread;
			return ++quitRequests > 1;
		}
		void AboutRequested() override
		{
			onMainThread = onMainThread && std::this_thread::get_id() == gMainThread;
			++aboutRequests;
		}
		std::atomic<int> quitRequests{0};
		std::atomic<int> aboutRequests{0};
		std::atomic<bool> onMainThread{true};
	} app;
	app.quitAtEnd = false;
	app.RunScript([&] {
		be_app->PostMessage(B_ABOUT_REQUESTED);
		be_app->PostMessage(B_ABOUT_REQUESTED);
		be_app->PostMessage(B_QUIT_REQUESTED); // refused
		ASSERT_TRUE(Eventually([&] { return app.quitRequests.load() >= 1; },
			"the first quit request to reach its hook"));
		EXPECT_TRUE(be_app->Lock()) << "still running after a refused quit";
		be_app->Unlock();
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	EXPECT_EQ(app.aboutRequests.load(), 2);
	EXPECT_EQ(app.quitRequests.load(), 2);
	EXPECT_TRUE(app.onMainThread);
}

TEST(Application, QuitFromAnotherThreadEndsTheApplicationOnItsOwnThread)
{
	Fate fate;
	TestApp app;
	(new FateWindow("shown", fate))->Show();
	app.quitAtEnd = false;
	app.RunScript([] { be_app->Quit(); });
	EXPECT_TRUE(fate.deleted);
	EXPECT_TRUE(fate.deletedOnMainThread);
}

TEST(Application, TerminationSignalsAskTheApplicationToQuit)
{
	for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
		SCOPED_TRACE(signal);
		Fate fate;
		TestApp app;
		(new FateWindow("shown", fate))->Show();
		app.quitAtEnd = false;
		app.RunScript([signal] { kill(getpid(), signal); });
		EXPECT_TRUE(fate.deleted);
	}
}

// The display's connection is a socket; once the display has gone, writing to it
// must fail with EPIPE and let the program say so, not end it by SIGPIPE.
TEST(Application, AWriteToAConnectionWhoseOtherEndHasGoneFailsWithoutEndingTheProgram)
{
	TestApp app;
	int ends[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
	close(ends[1]);
	const char byte = 'x';
	const ssize_t written = write(ends[0], &byte, 1);
	const int error = errno;
	close(ends[0]);
	EXPECT_EQ(written, -1);
	EXPECT_EQ(error, EPIPE);
}

TEST(Application, WithoutADisplayConstructionReportsAnErrorAndRunReturns)
{
	setenv("QT_QPA_PLATFORM", "xcb", 1);
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	status_t error = B_OK;
	BApplication app("application/x-vnd.test-kits", &error);
	EXPECT_NE(error, B_OK);
	EXPECT_NE(app.InitCheck(), B_OK);
	EXPECT_NE(app.Run(), B_OK);
}

// Long enough to find the first instance; it never answers in these tests.
constexpr std::chrono::milliseconds kShortWait{300};

TEST(SingleLaunch, ASecondClaimFindsTheFirstAndNothingStaysOnceItIsGone)
{
	const char* signature = "application/x-vnd.test-single-launch";
	{
		BPrivate::SingleLaunch first;
		ASSERT_EQ(first.Claim(signature), BPrivate::SingleLaunch::Outcome::First);
		// Without a display the first never serves: found, but it does not answer.
		BPrivate::SingleLaunch second;
		EXPECT_EQ(second.Claim(signature, kShortWait),
			BPrivate::SingleLaunch::Outcome::NotAnswering);
	}
	BPrivate::SingleLaunch again;
	EXPECT_EQ(again.Claim(signature), BPrivate::SingleLaunch::Outcome::First);
}

TEST(SingleLaunch, AnInstanceKilledWithSigkillLeavesNothingBehind)
{
	const char* signature = "application/x-vnd.test-single-launch-kill";
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		BPrivate::SingleLaunch first;
		const char byte = first.Claim(signature) == BPrivate::SingleLaunch::Outcome::First;
		(void)!write(ready[1], &byte, 1);
		for (;;)
			pause();
	}
	// Killed however the test ends: a failed expectation must not leave it waiting.
	struct Killer {
		pid_t pid;
		void Kill()
		{
			if (const pid_t running = std::exchange(pid, 0); running > 0) {
				kill(running, SIGKILL);
				waitpid(running, nullptr, 0);
			}
		}
		~Killer() { Kill(); }
	} first{child};
	char claimed = 0;
	ASSERT_EQ(read(ready[0], &claimed, 1), 1);
	ASSERT_EQ(claimed, 1);
	BPrivate::SingleLaunch second;
	EXPECT_EQ(second.Claim(signature, kShortWait), BPrivate::SingleLaunch::Outcome::NotAnswering);

	first.Kill();
	BPrivate::SingleLaunch afterKill;
	EXPECT_EQ(afterKill.Claim(signature), BPrivate::SingleLaunch::Outcome::First);
	close(ready[0]);
	close(ready[1]);
}

TEST(SingleLaunch, TheLaunchersTokensReachTheFirstInstanceAndNothingElseDoes)
{
	using BPrivate::SingleLaunch;
	using Tokens = SingleLaunch::Tokens;
	const std::string tooLong(256, 'a');
	const struct {
		Tokens sent;
		Tokens received;
	} passedOn[] = {
		{{}, {}},
		{{"3f2a9c", ""}, {"3f2a9c", ""}},
		{{"", "launcher-42-host_TIME1234"}, {"", "launcher-42-host_TIME1234"}},
		{{"3f2a9c", "launcher-42-host_TIME1234"}, {"3f2a9c", "launcher-42-host_TIME1234"}},
		// What cannot be a token stays behind rather than break the request.
		{{"two words", "tab\there"}, {}},
		{{tooLong, "line\nbreak"}, {}},
	};
	for (const auto& c : passedOn) {
		const std::string request = SingleLaunch::RequestFor(c.sent);
		ASSERT_EQ(request.back(), '\n');
		EXPECT_EQ(request.find('\n'), request.size() - 1) << request;
		Tokens received{"stale", "stale"};
		EXPECT_TRUE(SingleLaunch::ParseRequest(request.substr(0, request.size() - 1), &received))
			<< request;
		EXPECT_EQ(received, c.received) << request;
	}
	for (const char* notARequest : {"", "activat", "activated", "ok", "quit activation=x"}) {
		Tokens received;
		EXPECT_FALSE(SingleLaunch::ParseRequest(notARequest, &received)) << notARequest;
	}
	// An earlier form of the request, and fields it does not know, still activate.
	Tokens received;
	EXPECT_TRUE(SingleLaunch::ParseRequest("activate", &received));
	EXPECT_TRUE(SingleLaunch::ParseRequest("activate colour=red activation=ab", &received));
	EXPECT_EQ(received, (Tokens{"ab", ""}));
}

TEST(SingleLaunch, TheNameDependsOnSignatureExecutableUserAndDisplay)
{
	using BPrivate::SingleLaunch;
	const std::string base = SingleLaunch::NameFor("sig", "/usr/bin/vexomat", 1000, "x11:0");
	EXPECT_EQ(base, SingleLaunch::NameFor("sig", "/usr/bin/vexomat", 1000, "x11:0"));
	EXPECT_NE(base, SingleLaunch::NameFor("other", "/usr/bin/vexomat", 1000, "x11:0"));
	EXPECT_NE(base, SingleLaunch::NameFor("sig", "/opt/vexomat", 1000, "x11:0"));
	EXPECT_NE(base, SingleLaunch::NameFor("sig", "/usr/bin/vexomat", 1001, "x11:0"));
	EXPECT_NE(base, SingleLaunch::NameFor("sig", "/usr/bin/vexomat", 1000, "x11:1"));
}
