// map-watch: starts a program and reports how long it took until its window with
// the given title was mapped on the X display, until the program's first frame was
// on screen (the program writes the CLOCK_MONOTONIC time of it, in microseconds, to
// the descriptor named by VEXOMAT_FIRST_PAINT_FD), the program's peak resident
// memory up to that frame (it is stopped the moment it reports the frame and its
// high-water mark read), and its peak over the whole run once it has been asked
// to quit (SIGTERM) right after that frame, or MAP_WATCH_SETTLE_MS milliseconds
// after it.
// MAP_WATCH_SMAPS=FILE: a copy of the program's /proc smaps at the first frame, to
// see where that memory is.
// Without DISPLAY (a program on Wayland) only the frame and the memory are
// watched, and the time to map is given as -1. A program that ends before its
// window maps gets -1 for everything.
// Usage: map-watch TITLE PROGRAM [ARG...]   (run without a window manager)
// Prints: <microseconds to map> <microseconds to first frame>
//         <peak RSS to the first frame in KiB> <peak RSS over the run in KiB>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

// VmHWM of a process, in KiB, or -1.
long PeakResidentKiB(pid_t process)
{
	char path[64];
	std::snprintf(path, sizeof path, "/proc/%d/status", int(process));
	std::FILE* status = std::fopen(path, "r");
	if (status == nullptr)
		return -1;
	long kib = -1;
	char line[256];
	while (std::fgets(line, sizeof line, status) != nullptr) {
		if (std::strncmp(line, "VmHWM:", 6) == 0) {
			kib = std::atol(line + 6);
			break;
		}
	}
	std::fclose(status);
	return kib;
}

void CopySmaps(pid_t process, const char* to)
{
	const std::string from = "/proc/" + std::to_string(process) + "/smaps";
	std::FILE* in = std::fopen(from.c_str(), "r");
	std::FILE* out = std::fopen(to, "w");
	char buffer[4096];
	std::size_t length = 0;
	while (in != nullptr && out != nullptr && (length = std::fread(buffer, 1, sizeof buffer, in)) > 0)
		std::fwrite(buffer, 1, length, out);
	if (in != nullptr)
		std::fclose(in);
	if (out != nullptr)
		std::fclose(out);
}

bool HasTitle(Display* display, Window window, const char* title)
{
	char* name = nullptr;
	if (XFetchName(display, window, &name) == 0 || name == nullptr)
		return false;
	const bool same = std::strcmp(name, title) == 0;
	XFree(name);
	return same;
}

}	// namespace

int main(int argc, char* argv[])
{
	if (argc < 3) {
		std::fprintf(stderr, "usage: map-watch TITLE PROGRAM [ARG...]\n");
		return 2;
	}
	const char* x = std::getenv("DISPLAY");
	Display* display = x != nullptr && *x != '\0' ? XOpenDisplay(nullptr) : nullptr;
	if (display == nullptr && x != nullptr && *x != '\0') {
		std::fprintf(stderr, "map-watch: no display\n");
		return 1;
	}
	if (display != nullptr) {
		XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
		XSync(display, False);
	}

	int paintPipe[2];
	if (pipe(paintPipe) != 0)
		return 1;
	const auto start = std::chrono::steady_clock::now();
	const pid_t child = fork();
	if (child == 0) {
		close(paintPipe[0]);
		setenv("VEXOMAT_FIRST_PAINT_FD", std::to_string(paintPipe[1]).c_str(), 1);
		execvp(argv[2], argv + 2);
		_exit(127);
	}

	// A program that ends (or maps nothing for as long as a frame may take) is
	// waited on no longer: its run reports -1 for what it did not do.
	close(paintPipe[1]);
	long mappedMicros = -1;
	const auto mapDeadline = start + std::chrono::seconds(10);
	while (display != nullptr && mappedMicros < 0 && std::chrono::steady_clock::now() < mapDeadline) {
		if (XPending(display) == 0) {
			int ended = 0;
			if (waitpid(child, &ended, WNOHANG) == child) {
				std::printf("-1 -1 -1 -1\n");
				XCloseDisplay(display);
				return 0;
			}
			pollfd connection{ConnectionNumber(display), POLLIN, 0};
			poll(&connection, 1, 10);
			continue;
		}
		XEvent event;
		XNextEvent(display, &event);
		if (event.type == MapNotify && HasTitle(display, event.xmap.window, argv[1])) {
			mappedMicros = long(std::chrono::duration_cast<std::chrono::microseconds>(
				std::chrono::steady_clock::now() - start).count());
		}
	}
	long paintedMicros = -1;
	long peakAtFrame = -1;
	pollfd waiting{paintPipe[0], POLLIN, 0};
	if (poll(&waiting, 1, 10000) == 1) {
		char line[32] = {};
		if (read(paintPipe[0], line, sizeof line - 1) > 0) {
			// Held still while its high-water mark is read: what it does after the
			// frame is not start-up.
			int stopped = 0;
			if (kill(child, SIGSTOP) == 0 && waitpid(child, &stopped, WUNTRACED) == child
				&& WIFSTOPPED(stopped)) {
				peakAtFrame = PeakResidentKiB(child);
				if (const char* copy = std::getenv("MAP_WATCH_SMAPS"))
					CopySmaps(child, copy);
				kill(child, SIGCONT);
			}
			const long painted = std::atol(line);
			const long started = long(std::chrono::duration_cast<std::chrono::microseconds>(
				start.time_since_epoch()).count());
			paintedMicros = painted - started;
		}
	}
	if (const char* settle = std::getenv("MAP_WATCH_SETTLE_MS"))
		usleep(useconds_t(std::atoi(settle)) * 1000);
	kill(child, SIGTERM);
	int status = 0;
	rusage usage{};
	wait4(child, &status, 0, &usage);
	std::printf("%ld %ld %ld %ld\n", mappedMicros, paintedMicros, peakAtFrame, usage.ru_maxrss);
	if (display != nullptr)
		XCloseDisplay(display);
	return 0;
}
