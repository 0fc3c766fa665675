// A private X session for the in-process tests that need a window manager: before
// main makes the application object, a test program that includes this starts
// Xvfb (a free display number) with openbox and two desktops, and points Qt at it;
// both end with the process. Also the X tools the tests read the screen with.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"

namespace xsession {

using namespace std::chrono_literals;
using vexomat::testing::Eventually;

inline pid_t gXvfb = -1;
inline pid_t gOpenbox = -1;
// Empty when the session runs.
inline std::string gSetupError;

// Starts a program that is killed when this process ends, however it ends; its
// errors go to errorLog when one is given. -1 when no process could be made, even
// after a while: a loaded machine may refuse a fork for a moment.
inline pid_t Spawn(const std::vector<std::string>& argv, int keepFd = -1,
	const std::string& errorLog = "")
{
	const pid_t parent = getpid();
	pid_t pid = -1;
	for (int attempt = 0; attempt < 100; attempt++) {
		pid = fork();
		if (pid >= 0 || (errno != EAGAIN && errno != ENOMEM))
			break;
		std::this_thread::sleep_for(100ms);
	}
	if (pid != 0)
		return pid;
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (getppid() != parent)
		_exit(127);
	const int null = open("/dev/null", O_RDWR);
	dup2(null, STDIN_FILENO);
	dup2(null, STDOUT_FILENO);
	const int errors = errorLog.empty() ? -1
		: open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	dup2(errors >= 0 ? errors : null, STDERR_FILENO);
	for (int fd = 3; fd < 1024; fd++) {
		if (fd != keepFd)
			close(fd);
	}
	std::vector<char*> args;
	for (const std::string& arg : argv)
		args.push_back(const_cast<char*>(arg.c_str()));
	args.push_back(nullptr);
	execvp(args[0], args.data());
	_exit(127);
}

inline void Stop(pid_t& pid)
{
	if (pid <= 0)
		return;
	kill(pid, SIGTERM);
	waitpid(pid, nullptr, 0);
	pid = -1;
}

// A command's standard output (its errors are dropped).
inline std::string Output(const std::string& command)
{
	std::string text;
	if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
		char buffer[512];
		std::size_t n;
		while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
			text.append(buffer, n);
		pclose(pipe);
	}
	while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
		text.pop_back();
	return text;
}

// Between checks that start programs: fewer of them on a loaded machine.
inline void SpareTheMachine()
{
	std::this_thread::sleep_for(15ms);
}

inline bool WindowManagerRuns()
{
	return !Output("xprop -root _NET_SUPPORTING_WM_CHECK | grep 'window id'").empty();
}

// openbox on the display: up to three starts, each with a minute to take the
// display. One that ends before it does is started again; what the last one said
// on its standard error goes into the message.
inline bool StartOpenbox(std::string* why)
{
	char log[] = "/tmp/vexomat-openbox-XXXXXX";
	const int fd = mkstemp(log);
	if (fd >= 0)
		close(fd);
	bool running = false;
	for (int attempt = 0; attempt < 3 && !running; attempt++) {
		gOpenbox = Spawn({"openbox", "--sm-disable"}, -1, fd >= 0 ? log : "");
		if (gOpenbox < 0)
			continue;
		bool ended = false;
		running = Eventually([&ended] {
			ended = waitpid(gOpenbox, nullptr, WNOHANG) == gOpenbox;
			return ended || WindowManagerRuns();
		}, "openbox to take the display or end", 60s, SpareTheMachine) && !ended;
		if (ended)
			gOpenbox = -1;
		else if (!running)
			Stop(gOpenbox);
	}
	if (!running) {
		std::ifstream file(log);
		const std::string said((std::istreambuf_iterator<char>(file)),
			std::istreambuf_iterator<char>());
		*why = "openbox did not start (three times): " + said;
	}
	if (fd >= 0)
		unlink(log);
	return running;
}

inline bool ListingTests()
{
	std::ifstream file("/proc/self/cmdline");
	const std::string cmdline((std::istreambuf_iterator<char>(file)),
		std::istreambuf_iterator<char>());
	return cmdline.find("--gtest_list_tests") != std::string::npos;
}

// Xvfb on the first free display, openbox on it, two desktops.
inline void StartXSession()
{
	int fds[2];
	if (pipe(fds) != 0) {
		gSetupError = "no pipe";
		return;
	}
	gXvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
		"1280x1024x24", "-nolisten", "tcp"}, fds[1]);
	close(fds[1]);
	std::string number;
	fcntl(fds[0], F_SETFL, O_NONBLOCK);
	// Xvfb writes the number and a line end; an Xvfb that ends first closes the pipe.
	bool ended = false;
	Eventually([&] {
		char c;
		ssize_t got;
		while ((got = read(fds[0], &c, 1)) == 1 && c != '\n')
			number += c;
		ended = got == 1 || got == 0;
		return ended;
	}, "Xvfb to name its display", 60s);
	close(fds[0]);
	if (number.empty() || !ended) {
		gSetupError = "Xvfb did not start";
		return;
	}
	setenv("DISPLAY", (":" + number).c_str(), 1);
	setenv("QT_QPA_PLATFORM", "xcb", 1);
	if (!StartOpenbox(&gSetupError))
		return;
	// Asked again until it holds: openbox sets up its own desktops once it runs.
	if (!Eventually([] {
			if (Output("xdotool get_num_desktops") == "2")
				return true;
			Output("xdotool set_num_desktops 2");
			return false;
		}, "openbox to take two desktops", 60s, SpareTheMachine))
		gSetupError = "openbox did not take two desktops";
	std::atexit([] {
		Stop(gOpenbox);
		Stop(gXvfb);
	});
}

inline const bool gXSession = [] {
	if (!ListingTests())
		StartXSession();
	return true;
}();

// The X id of the (first) window with exactly this title, "" while there is none.
inline std::string WindowXId(const std::string& title)
{
	const std::string ids = Output("xdotool search --name '^" + title + "$'");
	return ids.substr(0, ids.find_first_of(" \n"));
}

inline std::string DesktopOf(const std::string& xid)
{
	return Output("xdotool get_desktop_for_window " + xid);
}

inline std::string CurrentDesktop()
{
	return Output("xdotool get_desktop");
}

}	// namespace xsession
