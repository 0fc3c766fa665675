/*
 * Takes the application from construction to the deletion of its last window. Init() settles
 * single launch, opens the event loop and turns signals into messages; Run() then drains the queue
 * from inside that loop. Quitting spans several messages: QuitAll() runs the hooks and asks the
 * windows to quit, and each looper thread that ends posts a message that brings FinishQuitIfDone()
 * back until no window thread is left. The window list and the hooks share one mutex, which is
 * released before a hook or a window is called.
 */
#include "Application.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppPrivate.h"
#include "EventLoop.h"
#include "LooperPort.h"
#include "SingleLaunch.h"

BApplication* be_app = nullptr;

namespace {

// A private code: Quit() called on another thread.
constexpr uint32 kQuitApplication = FourCC("_QAP");

// The id under which the window system and the desktop know this program.
std::string gDesktopId = "org.vexomat.Vexomat";

// The mutex guards the list, the hooks and the id counter; the two atomics can also be read
// without it. Ids start at 1 because OnApplicationQuit() returns 0 for a hook it ran at once.
struct Windows {
	std::mutex mutex;
	std::vector<BLooper*> list;
	std::vector<std::pair<int64, std::function<void()>>> quitHooks;
	int64 nextHook = 1;
	std::atomic<bool> quitting{false};
	std::atomic<std::thread::id> applicationThread{};
};

Windows& AllWindows()
{
	static Windows windows;
	return windows;
}

// Hands out a copy, so that callers can lock, join or delete windows without holding the mutex
// that AddWindow() and RemoveWindow() take.
std::vector<BLooper*> WindowList()
{
	std::lock_guard lock(AllWindows().mutex);
	return AllWindows().list;
}

BApplication::LaunchFlagsLookup gLaunchFlagsLookup = nullptr;

// SIGTERM, SIGINT and SIGHUP write a byte here; the main thread turns it into
// B_QUIT_REQUESTED.
std::atomic<int> gSignalWriteFd{-1};
int gSignalReadFd = -1;
struct sigaction gPreviousActions[3];
constexpr int kQuitSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// Does only what a signal handler may: an atomic load and a write(). errno is put back because the
// signal can land between a failed call and the code that reads its errno.
void OnQuitSignal(int)
{
	const int saved = errno;
	const int fd = gSignalWriteFd.load();
	if (fd >= 0) {
		const char byte = 1;
		(void)!write(fd, &byte, 1);
	}
	errno = saved;
}

void InstallQuitSignals()
{
	int fds[2];
	// Non-blocking on both ends: a full pipe cannot stall the signal handler, and the drain below
	// ends when the pipe is empty. With 20 bytes waiting it reads 16, then 4, then fails, and
	// posts one B_QUIT_REQUESTED for them all.
	if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
		return;
	gSignalReadFd = fds[0];
	gSignalWriteFd.store(fds[1]);
	struct sigaction action{};
	action.sa_handler = OnQuitSignal;
	action.sa_flags = SA_RESTART;
	sigemptyset(&action.sa_mask);
	for (int i = 0; i < 3; ++i)
		sigaction(kQuitSignals[i], &action, &gPreviousActions[i]);
	BPrivate::TheEventLoop().Watch(gSignalReadFd, [] {
		char bytes[16];
		while (read(gSignalReadFd, bytes, sizeof bytes) > 0) {
		}
		if (be_app != nullptr)
			be_app->PostMessage(B_QUIT_REQUESTED);
	});
}

void RemoveQuitSignals()
{
	if (gSignalReadFd < 0)
		return;
	// The old actions return before the pipe is closed, so that later signals no longer go to
	// OnQuitSignal().
	for (int i = 0; i < 3; ++i)
		sigaction(kQuitSignals[i], &gPreviousActions[i], nullptr);
	const int writeFd = gSignalWriteFd.exchange(-1);
	BPrivate::TheEventLoop().Unwatch(gSignalReadFd);
	close(writeFd);
	close(gSignalReadFd);
	gSignalReadFd = -1;
}

std::unique_ptr<BPrivate::SingleLaunch> gSingleLaunch;

void RunQuitHooks()
{
	std::vector<std::pair<int64, std::function<void()>>> hooks;
	{
		// Flag and swap share one lock: a hook registered meanwhile is either in this batch or
		// finds the flag set and runs at once. The hooks run unlocked since they may register or
		// remove others.
		std::lock_guard lock(AllWindows().mutex);
		AllWindows().quitting.store(true);
		hooks.swap(AllWindows().quitHooks);
	}
	for (auto& [id, hook] : hooks)
		hook();
}

// Asks every window that has not quit by itself to quit, on its own thread; a
// window whose thread never ran quits here.
void AskWindowsToQuit()
{
	for (BLooper* window : WindowList()) {
		// No thread means no loop to take a posted quit. Lock() fails for a window that has quit
		// already.
		if (window->Thread() < 0) {
			if (window->Lock()) {
				window->Quit();
				window->Unlock();
			}
		} else {
			window->Port()->PostQuitAhead();
		}
	}
}

}

namespace BPrivate {

void AddWindow(BLooper* window)
{
	std::lock_guard lock(AllWindows().mutex);
	AllWindows().list.push_back(window);
}

void RemoveWindow(BLooper* window)
{
	std::lock_guard lock(AllWindows().mutex);
	std::erase(AllWindows().list, window);
}

int64 OnApplicationQuit(std::function<void()> hook)
{
	{
		std::lock_guard lock(AllWindows().mutex);
		if (!AllWindows().quitting.load()) {
			const int64 id = AllWindows().nextHook++;
			AllWindows().quitHooks.emplace_back(id, std::move(hook));
			return id;
		}
	}
	hook();
	return 0;
}

void RemoveApplicationQuitHook(int64 id)
{
	std::lock_guard lock(AllWindows().mutex);
	std::erase_if(AllWindows().quitHooks, [id](const auto& entry) { return entry.first == id; });
}

int32 CountApplicationQuitHooks()
{
	std::lock_guard lock(AllWindows().mutex);
	return int32(AllWindows().quitHooks.size());
}

bool IsApplicationThread()
{
	return be_app != nullptr
		&& AllWindows().applicationThread.load() == std::this_thread::get_id();
}

}

BApplication::BApplication(const char* signature)
	:
	BLooper(signature)
{
	Init(signature, nullptr);
}

BApplication::BApplication(const char* signature, status_t* error)
	:
	BLooper(signature)
{
	Init(signature, error);
}

void BApplication::SetLaunchFlagsLookup(LaunchFlagsLookup lookup)
{
	gLaunchFlagsLookup = lookup;
}

void BApplication::SetDesktopId(const char* id)
{
	if (id != nullptr && *id != '\0')
		gDesktopId = id;
}

void BApplication::Init(const char* signature, status_t* error)
{
	be_app = this;
	AllWindows().applicationThread.store(std::this_thread::get_id());
	fSignature.SetTo(signature != nullptr ? signature : "");
	AllWindows().quitting.store(false);
	BPrivate::EventLoop& loop = BPrivate::TheEventLoop();
	// The application has no thread blocked in Next(), so a post has to wake the event loop
	// instead.
	Port()->SetWake([&loop] { loop.Wake(); });

	uint32 flags;
	if (gLaunchFlagsLookup != nullptr && gLaunchFlagsLookup(&flags))
		fLaunchFlags = flags;
	// Single launch is the value 0, so both mask bits must be clear: flags of 0x4 give 0x4 & 0x3 =
	// 0 and lead to a claim, while the default 0x1 skips it.
	if ((fLaunchFlags & B_LAUNCH_MASK) == B_SINGLE_LAUNCH) {
		gSingleLaunch = std::make_unique<BPrivate::SingleLaunch>();
		const BPrivate::SingleLaunch::Outcome outcome = gSingleLaunch->Claim(fSignature.String());
		if (outcome == BPrivate::SingleLaunch::Outcome::AlreadyRunning) {
			gSingleLaunch.reset();
			fInitStatus = B_NOT_ALLOWED;
			if (error == nullptr)
				std::exit(0);
			*error = fInitStatus;
			return;
		}
		if (outcome == BPrivate::SingleLaunch::Outcome::NotAnswering) {
			gSingleLaunch.reset();
			fInitStatus = B_TIMED_OUT;
			if (error == nullptr) {
				std::fprintf(stderr, "%s: the instance already running does not answer; "
					"not starting another\n", program_invocation_short_name);
				std::exit(1);
			}
			*error = fInitStatus;
			return;
		}
	}

	fInitStatus = loop.Open(program_invocation_short_name, gDesktopId.c_str());
	if (fInitStatus != B_OK) {
		gSingleLaunch.reset();
		if (error == nullptr) {
			std::fprintf(stderr, "%s: cannot open the display (is DISPLAY set?)\n",
				program_invocation_short_name);
			std::exit(1);
		}
		*error = fInitStatus;
		return;
	}
	if (gSingleLaunch != nullptr)
		gSingleLaunch->Serve();
	InstallQuitSignals();
	if (error != nullptr)
		*error = B_OK;
}

BApplication::~BApplication()
{
	QuitRemainingWindows();
	if (BPrivate::TheEventLoop().IsOpen()) {
		RemoveQuitSignals();
		gSingleLaunch.reset();
		BPrivate::TheEventLoop().Close();
	}
	gSingleLaunch.reset();
	if (be_app == this)
		be_app = nullptr;
}

void BApplication::QuitRemainingWindows()
{
	if (fState != State::Done && !WindowList().empty()) {
		// Run() never ran to its end: quit what is left without the display's loop.
		RunQuitHooks();
		AskWindowsToQuit();
		for (BLooper* window : WindowList())
			window->JoinThread();
		for (BLooper* window : WindowList())
			delete window;
	}
	fState = State::Done;
}

thread_id BApplication::Run()
{
	if (fInitStatus != B_OK || fState != State::Created)
		return fInitStatus != B_OK ? fInitStatus : B_ERROR;
	// Set before the loop starts, because DispatchMessage() drops ordinary messages in any other
	// state. Whatever was posted before Run() is handled ahead of B_READY_TO_RUN.
	fState = State::Running;
	PostMessage(B_READY_TO_RUN);
	BPrivate::TheEventLoop().Run([this] { return HandleNextMessage(); });
	return B_OK;
}

void BApplication::Quit()
{
	if (!BPrivate::IsApplicationThread()) {
		PostMessage(kQuitApplication);
		return;
	}
	if (fState == State::Running)
		QuitAll();
}

bool BApplication::QuitRequested()
{
	return true;
}

void BApplication::AboutRequested()
{
}

void BApplication::ReadyToRun()
{
}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* target)
{
	// Looked at before the state check: these messages matter in QuittingWindows, when the others
	// are dropped.
	if (message->what == BPrivate::kLooperEnded) {
		FinishQuitIfDone();
		return;
	}
	if (fState != State::Running)
		return;
	if (target == nullptr || target == this) {
		switch (message->what) {
			case B_QUIT_REQUESTED:
				if (QuitRequested())
					Quit();
				return;
			case B_ABOUT_REQUESTED:
				AboutRequested();
				return;
			case B_READY_TO_RUN:
				ReadyToRun();
				return;
			// QuitRequested() is not asked here: the Quit() on the other thread has decided
			// already.
			case kQuitApplication:
				Quit();
				return;
			default:
				break;
		}
	}
	BLooper::DispatchMessage(message, target);
}

void BApplication::QuitAll()
{
	fState = State::QuittingWindows;
	RunQuitHooks();
	AskWindowsToQuit();
	// Needed when no window has a running thread, since then no kLooperEnded from a window would
	// arrive. With two windows still running, this call returns early, and so does each
	// kLooperEnded that finds one left.
	FinishQuitIfDone();
}

void BApplication::FinishQuitIfDone()
{
	if (fState != State::QuittingWindows)
		return;
	const std::vector<BLooper*> windows = WindowList();
	for (BLooper* window : windows) {
		// Loop() sets Ended before it posts kLooperEnded, so the message from the last window
		// thread finds them all ended.
		if (window->Thread() >= 0 && !window->LoopEnded())
			return;
	}
	// Every window thread has ended: join them, then delete the windows here, on
	// the application thread, while the display still runs.
	for (BLooper* window : windows)
		window->JoinThread();
	for (BLooper* window : windows)
		delete window;
	fState = State::Done;
	BPrivate::TheEventLoop().Stop();
}
