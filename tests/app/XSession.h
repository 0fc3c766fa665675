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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace xsession {

using namespace std::chrono_literals;

inline pid_t gXvfb = -1;
inline pid_t gOpenbox = -1;
// Empty when the session runs.
inline std::string gSetupError;

// Starts a program that is killed when this process ends, however it ends.
inline pid_t Spawn(const std::vector<std::string>& argv, int keepFd = -1)
{
	const pid_t parent = getpid();
	const pid_t pid = fork();
	if (pid != 0)
		return pid;
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (getppid() != parent)
		_exit(127);
	const int null = open("/dev/null", O_RDWR);
	dup2(null, STDIN_FILENO);
	dup2(null, STDOUT_FILENO);
	dup2(null, STDERR_FILENO);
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

inline bool Poll(const std::function<bool()>& pred)
{
	for (int i = 0; i < 2000; i++) {
		if (pred())
			return true;
		std::this_thread::sleep_for(10ms);
	}
	return false;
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
	char c;
	while (read(fds[0], &c, 1) == 1 && c != '\n')
		number += c;
	close(fds[0]);
	if (number.empty()) {
		gSetupError = "Xvfb did not start";
		return;
	}
	setenv("DISPLAY", (":" + number).c_str(), 1);
	setenv("QT_QPA_PLATFORM", "xcb", 1);
	gOpenbox = Spawn({"openbox", "--sm-disable"});
	if (!Poll([] { return !Output("xprop -root _NET_SUPPORTING_WM_CHECK | grep 'window id'").empty(); })) {
		gSetupError = "openbox did not start";
		return;
	}
	// Asked again until it holds: openbox sets up its own desktops once it runs.
	if (!Poll([] {
			if (Output("xdotool get_num_desktops") == "2")
				return true;
			Output("xdotool set_num_desktops 2");
			return false;
		}))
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

inline std::string DesktopOf(const std::string& xid)
{
	return Output("xdotool get_desktop_for_window " + xid);
}

inline std::string CurrentDesktop()
{
	return Output("xdotool get_desktop");
}

}	// namespace xsession
