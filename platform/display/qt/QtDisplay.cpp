// The command FIFO, the wake-up of the main thread and Qt's one event loop.
// Work crosses from our threads to Qt's only through our own std::mutex-protected
// queue; other threads wake the main thread by writing to an eventfd that a
// QSocketNotifier watches, so no Qt object is ever touched off the main thread.
#include "QtDisplay.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Accessible.h"
#include "DesktopSettings.h"
#include "HiddenWindows.h"
#include "KitStyle.h"
#include "WidgetRegistry.h"
#include "WindowIcon.h"
#include "WindowWidget.h"
#include "X11.h"
#include "WaylandDrop.h"
#include "X11Drop.h"

namespace display {

namespace {

struct Loop {
	Loop() : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

	std::mutex mutex;
	std::deque<Command> commands;
	std::atomic<bool> wakePending{false};
	const int wakeFd;

	// Main thread only.
	QApplication* application = nullptr;
	std::unique_ptr<QSocketNotifier> wakeNotifier;
	std::map<int, std::unique_ptr<QSocketNotifier>> watches;
	// Unwatched notifiers, deleted later: one may be the one whose signal runs.
	std::vector<std::unique_ptr<QSocketNotifier>> retired;
	const std::function<bool()>* handleOne = nullptr;
	HiddenWindows hidden;
	bool firstFrameNoted = false;
	bool inEventLoop = false;
	bool stopRequested = false;
	// Fontconfig's reading (LoadFontConfiguration), until the first command.
	std::jthread fonts;
};

Loop& TheLoop()
{
	static Loop loop;
	return loop;
}

void AwaitFonts(Loop& loop)
{
	if (loop.fonts.joinable())
		loop.fonts.join();
}

void ApplyCommands()
{
	Loop& loop = TheLoop();
	// Anything laid out may need a font.
	AwaitFonts(loop);
	for (;;) {
		std::deque<Command> batch;
		{
			std::lock_guard lock(loop.mutex);
			batch.swap(loop.commands);
		}
		if (batch.empty())
			return;
		for (auto& command : batch)
			loop.hidden.Apply(WidgetRegistry::Get(), std::move(command));
	}
}

void Drain()
{
	Loop& loop = TheLoop();
	for (;;) {
		ApplyCommands();
		if (loop.handleOne == nullptr || loop.stopRequested || !(*loop.handleOne)())
			break;
	}
	ApplyCommands();
}

void OnWake()
{
	Loop& loop = TheLoop();
	loop.retired.clear();
	uint64_t count;
	while (read(loop.wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
	}
	// Only after the read: a wake-up written between clearing the flag and the read
	// would be consumed here while the flag stays set, and every later Wake() would
	// then skip its write, leaving commands queued with the main thread asleep.
	// Cleared here, a command posted from now on either writes anew or is applied
	// by the Drain() below.
	loop.wakePending.store(false);
	Drain();
}

// What Qt says when the X server or the compositor has gone. Then it calls exit(),
// which would tear the program's statics and widgets down under its running
// threads, or _exit(); on Wayland it says it from each thread that finds the
// connection broken.
bool SaysDisplayLost(const QString& message)
{
	return message.contains(QLatin1String("X11 connection broke"))
		|| message.contains(QLatin1String("The Wayland connection broke"))
		|| message.contains(QLatin1String("The Wayland connection experienced a fatal error"));
}

void ToStandardError(QtMsgType, const QMessageLogContext&, const QString& message)
{
	// There is nothing left to draw on: the first thread to find that out says so
	// and ends the program at once; any other waits for that end, unsaid.
	static std::atomic<bool> displayLost{false};
	const bool lost = SaysDisplayLost(message);
	if (lost && displayLost.exchange(true)) {
		for (;;)
			pause();
	}
	const QByteArray text = message.toLocal8Bit();
	std::fprintf(stderr, "%s\n", text.constData());
	if (lost)
		std::_Exit(EXIT_FAILURE);
}

// Fontconfig reads its configuration (dozens of XML files) and its font caches the
// first time a font is asked for, which is on the main thread in the middle of the
// first window's layout. Started before Qt is made, that reading runs on a thread
// of its own while Qt loads its plugins and connects; it is joined before the
// first command is applied (and when the display closes or never opens). The
// thread keeps off the processor the main thread is on: Qt's start is hundreds of
// short waits for the display server, and a reading that took each of those turns
// on the main thread's processor would cost it as much as reading on the main
// thread does. With no other processor to run on, fonts load as before.
std::jthread LoadFontConfiguration()
{
	cpu_set_t others;
	CPU_ZERO(&others);
	const int current = sched_getcpu();
	if (current < 0 || sched_getaffinity(0, sizeof others, &others) != 0)
		return std::jthread();
	CPU_CLR(current, &others);
	if (CPU_COUNT(&others) == 0)
		return std::jthread();
	try {
		return std::jthread([others] {
			pthread_setaffinity_np(pthread_self(), sizeof others, &others);
			FcInit();
			// What only the reading needed is given back: it was freed in this
			// thread's own arena, which the main thread does not allocate from.
			malloc_trim(0);
		});
	} catch (const std::system_error&) {
		return std::jthread();
	}
}

// The platforms Qt is asked to try, as QT_QPA_PLATFORM lists them, less Wayland
// when WAYLAND_DISPLAY names no display; empty when none is left. When it names
// none: the session's own, Wayland in a Wayland session, with xcb behind it for a
// compositor that cannot be reached but runs an X server.
QByteArray PlatformsAsked()
{
	QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
	if (platforms.isEmpty())
		platforms = qgetenv("WAYLAND_DISPLAY").isEmpty() ? "xcb" : "wayland;xcb";
	QByteArrayList kept;
	for (const QByteArray& entry : platforms.split(';')) {
		const QByteArray name = entry.split(':').first().trimmed();
		if (name.isEmpty() || (name.startsWith("wayland") && qgetenv("WAYLAND_DISPLAY").isEmpty()))
			continue;
		kept.append(entry.trimmed());
	}
	return kept.join(';');
}

// Qt ends the process when none of the platforms it is given opens. Given one
// behind them that always opens, it lands there instead, and that says the
// display could not be opened: so Qt's own connection is the only one ever made
// to the display, and a missing one is still an error the caller can report.
// The minimal platform opens nothing and, unlike offscreen, reads no fonts, so
// it does not meet fontconfig's start-up running on its own thread.
constexpr char kFallbackPlatform[] = "minimal";

bool AsksForFallback(const QByteArray& platforms)
{
	for (const QByteArray& entry : platforms.split(';')) {
		if (entry.split(':').first().trimmed() == kFallbackPlatform)
			return true;
	}
	return false;
}

// What Qt says while it connects is held back: said once it has connected, and
// dropped when it has not (the caller then says so in one line).
std::vector<QString>& HeldMessages()
{
	static std::vector<QString> held;
	return held;
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
	if (type != QtFatalMsg) {
		HeldMessages().push_back(message);
		return;
	}
	for (const QString& earlier : std::exchange(HeldMessages(), {}))
		ToStandardError(QtWarningMsg, context, earlier);
	ToStandardError(type, context, message);
}

// The connection to the X server is a socket. Once the server has gone, a write
// to it that comes before Qt has read the end of the connection raises SIGPIPE,
// whose default ends the process at once, before Qt has said the connection
// broke. Caught, the write fails with EPIPE instead, and the program ends as for
// any lost display: with Qt's message and a failure status. A handler rather than
// SIG_IGN, because an ignored signal would stay ignored in the programs started
// from here; a disposition the caller set up for itself is left alone.
void NoOp(int) {}

void KeepBrokenConnectionsFromKilling()
{
	struct sigaction current{};
	if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
		return;
	struct sigaction action{};
	action.sa_handler = NoOp;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGPIPE, &action, nullptr);
}

// Makes the QApplication on the platforms asked for (the fallback behind them);
// false, with nothing made, when it could only open the fallback.
bool OpenApplication(Loop& loop, const char* instanceName, const QByteArray& platforms)
{
	// Qt is given the program's name and which platforms to try, nothing else. It
	// takes its own arguments out of argv, so argv is made anew each time.
	static char name[64];
	std::snprintf(name, sizeof name, "%s", instanceName != nullptr ? instanceName : "vexomat");
	static char platformOption[] = "-platform";
	static QByteArray tried;
	const bool withFallback = !AsksForFallback(platforms);
	tried = withFallback ? platforms + ';' + kFallbackPlatform : platforms;
	static char* argv[4];
	static int argc;
	argv[0] = name;
	argv[1] = platformOption;
	argv[2] = tried.data();
	argv[3] = nullptr;
	argc = 3;
	qInstallMessageHandler(HoldMessage);
	loop.application = new QApplication(argc, argv);
	qInstallMessageHandler(ToStandardError);
	const bool fellBack = withFallback && QGuiApplication::platformName() == kFallbackPlatform;
	const std::vector<QString> held = std::exchange(HeldMessages(), {});
	if (fellBack) {
		delete loop.application;
		loop.application = nullptr;
		return false;
	}
	for (const QString& message : held)
		ToStandardError(QtWarningMsg, QMessageLogContext(), message);
	return true;
}

// Qt paints large areas and scales images on the threads of its global pool, and
// those threads are detached: deleting the application waits until each has
// stopped working, not until it has ended. One still ending when the program's
// statics go finds Qt's per-thread key already removed and keeps its per-thread
// record for good (a leak a loaded machine showed now and then). So the display is
// closed only once every pool thread has ended, or a second has passed. Qt names
// them "Thread (pooled)".
bool PoolThreadRemains()
{
	DIR* tasks = opendir("/proc/self/task");
	if (tasks == nullptr)
		return false;
	bool found = false;
	while (const dirent* entry = readdir(tasks)) {
		if (entry->d_name[0] == '.')
			continue;
		const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
		const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			continue;
		char name[32] = {};
		const ssize_t length = read(fd, name, sizeof name - 1);
		close(fd);
		if (length > 0 && std::strncmp(name, "Thread (pooled)", 15) == 0) {
			found = true;
			break;
		}
	}
	closedir(tasks);
	return found;
}

void AwaitPoolThreadsEnded()
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
	while (PoolThreadRemains() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const bool gInstalled = [] {
	static QtDisplay display;
	Install(&display);
	return true;
}();

}

void NoteFirstFramePainted()
{
	// Benchmarks only: when the first frame was on screen, in CLOCK_MONOTONIC
	// microseconds, to the descriptor they name.
	const char* fd = std::getenv("VEXOMAT_FIRST_PAINT_FD");
	if (fd == nullptr || std::exchange(TheLoop().firstFrameNoted, true))
		return;
	// After the paint event: by the time this runs the frame has gone to the screen.
	QMetaObject::invokeMethod(qApp, [descriptor = std::atoi(fd)] {
		timespec now{};
		clock_gettime(CLOCK_MONOTONIC, &now);
		char line[32];
		const int length = std::snprintf(line, sizeof line, "%lld\n",
			(long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
		[[maybe_unused]] const ssize_t written = write(descriptor, line, std::size_t(length));
	}, Qt::QueuedConnection);
}

void QtDisplay::Post(Command command)
{
	{
		std::lock_guard lock(TheLoop().mutex);
		TheLoop().commands.push_back(std::move(command));
	}
	Wake();
}

void QtDisplay::Wake()
{
	Loop& loop = TheLoop();
	if (loop.wakePending.exchange(true))
		return;
	const uint64_t one = 1;
	while (write(loop.wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
	}
}

status_t QtDisplay::Open(const char* instanceName, const char* appId,
	const std::vector<std::shared_ptr<const PixelBuffer>>& icons)
{
	Loop& loop = TheLoop();
	if (loop.application != nullptr)
		return B_OK;
	qInstallMessageHandler(ToStandardError);
	const QByteArray platforms = PlatformsAsked();
	if (loop.wakeFd < 0 || platforms.isEmpty())
		return B_ERROR;
	loop.fonts = LoadFontConfiguration();
	QCoreApplication::setApplicationName(QString::fromUtf8(appId));
	QGuiApplication::setDesktopFileName(QString::fromUtf8(appId));
	// The theme's palette is read once the application object is made.
	QGuiApplication::setDesktopSettingsAware(true);
	KeepBrokenConnectionsFromKilling();
	const bool opened = OpenApplication(loop, instanceName, platforms);
	if (!opened) {
		AwaitFonts(loop);
		// Nothing will draw: what fontconfig read goes again.
		FcFini();
		return B_ERROR;
	}
	DesktopSettings::Start(KitStyle::ThemePalette());
	KitStyle::Install();
	QApplication::setQuitOnLastWindowClosed(false);
	QApplication::setWindowIcon(IconOf(icons));
	X11WatchDrops();
	WaylandWatchDrops();
	InstallAccessibility();
	loop.wakeNotifier = std::make_unique<QSocketNotifier>(loop.wakeFd, QSocketNotifier::Read);
	QObject::connect(loop.wakeNotifier.get(), &QSocketNotifier::activated, [] { OnWake(); });
	loop.stopRequested = false;
	return B_OK;
}

bool QtDisplay::IsOpen() const
{
	return TheLoop().application != nullptr;
}

void QtDisplay::Run(const std::function<bool()>& handleOne)
{
	Loop& loop = TheLoop();
	if (loop.application == nullptr)
		return;
	loop.handleOne = &handleOne;
	Drain();
	if (!loop.stopRequested) {
		loop.inEventLoop = true;
		QApplication::exec();
		loop.inEventLoop = false;
	}
	ApplyCommands();
	loop.handleOne = nullptr;
}

void QtDisplay::Stop()
{
	Loop& loop = TheLoop();
	loop.stopRequested = true;
	if (loop.inEventLoop)
		QCoreApplication::exit(0);
}

void QtDisplay::Close()
{
	Loop& loop = TheLoop();
	// Before Qt lets go of fontconfig: a display closed before any command was
	// applied may still be reading.
	AwaitFonts(loop);
	X11EndDrops();
	WaylandEndDrops();
	{
		std::lock_guard lock(loop.mutex);
		loop.commands.clear();
	}
	loop.hidden = HiddenWindows();
	WidgetRegistry::Get().DestroyAll();
	loop.watches.clear();
	loop.retired.clear();
	loop.wakeNotifier.reset();
	delete loop.application;
	loop.application = nullptr;
	AwaitPoolThreadsEnded();
}

void QtDisplay::Watch(int fd, std::function<void()> onReadable)
{
	Loop& loop = TheLoop();
	auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
	QObject::connect(notifier.get(), &QSocketNotifier::activated,
		[callback = std::move(onReadable)] { callback(); });
	loop.watches[fd] = std::move(notifier);
}

void QtDisplay::Unwatch(int fd)
{
	Loop& loop = TheLoop();
	auto it = loop.watches.find(fd);
	if (it == loop.watches.end())
		return;
	it->second->setEnabled(false);
	loop.retired.push_back(std::move(it->second));
	loop.watches.erase(it);
}

void QtDisplay::ActivateFirstShownWindow(const std::string& activationToken,
	const std::string& startupId)
{
	WidgetRegistry& registry = WidgetRegistry::Get();
	WindowWidget* window = registry.Window(registry.FirstShown());
	if (window == nullptr || !window->isVisible())
		return;
	X11SetWorkspaces(window, 0);
	if (window->isMinimized())
		window->showNormal();
	window->raise();
	// A compositor moves the focus only for a request that carries a token it
	// issued. Qt's Wayland windows take the one in this variable with their next
	// activation, and remove it; without one, Qt asks for a token of its own,
	// which a compositor grants only to the program that has the focus already.
	if (!activationToken.empty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
		qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
	window->activateWindow();
	X11EndLaunchFeedback(window, startupId);
}

}
