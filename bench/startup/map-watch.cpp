// map-watch: starts a program and reports how long it took until its window with
// the given title was mapped on the X display, and the program's peak resident
// memory once it has been asked to quit (SIGTERM) after that.
// Usage: map-watch TITLE PROGRAM [ARG...]   (run without a window manager)
// Prints: <microseconds to map> <peak RSS in KiB>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
	Display* display = XOpenDisplay(nullptr);
	if (display == nullptr) {
		std::fprintf(stderr, "map-watch: no display\n");
		return 1;
	}
	const Window root = DefaultRootWindow(display);
	XSelectInput(display, root, SubstructureNotifyMask);
	XSync(display, False);

	const auto start = std::chrono::steady_clock::now();
	const pid_t child = fork();
	if (child == 0) {
		execvp(argv[2], argv + 2);
		_exit(127);
	}

	long mappedMicros = -1;
	while (mappedMicros < 0) {
		XEvent event;
		XNextEvent(display, &event);
		if (event.type == MapNotify && HasTitle(display, event.xmap.window, argv[1])) {
			mappedMicros = long(std::chrono::duration_cast<std::chrono::microseconds>(
				std::chrono::steady_clock::now() - start).count());
		}
	}
	kill(child, SIGTERM);
	int status = 0;
	rusage usage{};
	wait4(child, &status, 0, &usage);
	std::printf("%ld %ld\n", mappedMicros, usage.ru_maxrss);
	XCloseDisplay(display);
	return 0;
}
