// The sendmail(8) transport: the program is started directly with an argument list
// (no shell, no -t), so no address can become an option or a command, and it reads
// the message, which names no Bcc recipient, on its standard input. It runs in a
// process group of its own, which is killed on time-out or cancel.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "MailHost.h"
#include "MailTransport.h"

extern char** environ;

namespace {

class FileDescriptor {
public:
	FileDescriptor() = default;
	explicit FileDescriptor(int fd) : fFd(fd) {}
	FileDescriptor(const FileDescriptor&) = delete;
	FileDescriptor& operator=(const FileDescriptor&) = delete;
	~FileDescriptor() { Close(); }

	int Get() const { return fFd; }
	void Reset(int fd) { Close(); fFd = fd; }
	void Close()
	{
		if (fFd >= 0)
			close(fFd);
		fFd = -1;
	}

private:
	int fFd = -1;
};

std::string DescribeExit(int status)
{
	if (WIFEXITED(status))
		return "exited with status " + std::to_string(WEXITSTATUS(status));
	if (WIFSIGNALED(status))
		return std::string("was killed by signal ") + strsignal(WTERMSIG(status));
	return "stopped";
}

// The first non-empty line of what the program wrote, for the failure report.
std::string FirstLine(const std::string& output)
{
	std::size_t start = 0;
	while (start < output.size()) {
		std::size_t end = output.find('\n', start);
		if (end == std::string::npos)
			end = output.size();
		std::string line = output.substr(start, end - start);
		while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
			line.pop_back();
		if (!line.empty())
			return line;
		start = end + 1;
	}
	return std::string();
}

// sendmail reads a message in the local convention: lines end in LF. The text
// holds CR only in its CRLF line ends (a CR of the body is encoded), so this
// changes nothing else.
std::string WithLfLineEnds(const std::string& text)
{
	std::string local;
	local.reserve(text.size());
	for (std::size_t i = 0; i < text.size(); i++) {
		if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
			local += text[i];
	}
	return local;
}

// The running program: our ends of its standard input and output.
struct Child {
	pid_t pid = -1;
	FileDescriptor input;
	FileDescriptor output;
};

// sendmail -i -f SENDER -- RECIPIENT...: "--" ends the options, so a recipient
// that starts with "-" is still an address.
std::vector<std::string> ArgumentsFor(const OutgoingMail& mail, const std::string& program)
{
	std::vector<std::string> arguments = {program, "-i", "-f", mail.sender, "--"};
	arguments.insert(arguments.end(), mail.recipients.begin(), mail.recipients.end());
	return arguments;
}

// posix_spawn with the program's input and output ours, every other descriptor
// closed, the signals as the program expects them, in a process group of its own.
int SpawnWith(const std::string& program, std::vector<std::string> arguments, int input,
	int output, pid_t* pid)
{
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
	posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
	posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
	posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t noSignals;
	sigemptyset(&noSignals);
	sigset_t allSignals;
	sigfillset(&allSignals);
	posix_spawnattr_setsigmask(&attributes, &noSignals);
	posix_spawnattr_setsigdefault(&attributes, &allSignals);
	posix_spawnattr_setpgroup(&attributes, 0);
	posix_spawnattr_setflags(&attributes,
		POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
	const int spawned = posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(),
		environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	return spawned;
}

// Starts the program. Its standard input is a socket so that writing after it has
// gone gives EPIPE (MSG_NOSIGNAL) instead of a SIGPIPE for the whole process.
bool Spawn(const OutgoingMail& mail, const std::string& program, Child* child)
{
	int input[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
		ReportSendFailure("cannot start " + program + ": " + std::strerror(errno));
		return false;
	}
	child->input.Reset(input[0]);
	const FileDescriptor theirInput(input[1]);
	int output[2];
	if (pipe2(output, O_CLOEXEC) != 0) {
		ReportSendFailure("cannot start " + program + ": " + std::strerror(errno));
		return false;
	}
	child->output.Reset(output[0]);
	const FileDescriptor theirOutput(output[1]);
	const int spawned = SpawnWith(program, ArgumentsFor(mail, program), theirInput.Get(),
		theirOutput.Get(), &child->pid);
	if (spawned != 0) {
		ReportSendFailure("cannot start " + program + ": " + std::strerror(spawned));
		return false;
	}
	for (const int fd : {child->input.Get(), child->output.Get()})
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
	return true;
}

using Clock = std::chrono::steady_clock;

enum class Stop { Exited, TimedOut, Cancelled, Lost };

// The feeding of one message to the program and what it says meanwhile.
class Feed {
public:
	Feed(Child* child, const std::string& text) : fChild(child), fText(text) {}

	// Writes the message and reads what the program says until it exits, the time
	// is up or sending is cancelled.
	Stop Run(Clock::time_point deadline, int* status)
	{
		for (;;) {
			if (SendCancelled())
				return Stop::Cancelled;
			const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
				deadline - Clock::now()).count();
			if (left <= 0)
				return Stop::TimedOut;
			Wait(int(std::min<long long>(left, 100)));
			Write();
			Drain();
			const pid_t reaped = waitpid(fChild->pid, status, WNOHANG);
			if (reaped == fChild->pid)
				return Stop::Exited;
			// Someone else reaped it (SIGCHLD ignored): its verdict is unknown.
			if (reaped < 0 && errno != EINTR) {
				fLostError = errno;
				return Stop::Lost;
			}
		}
	}

	void Drain()
	{
		char buffer[4096];
		while (fChild->output.Get() >= 0) {
			const ssize_t n = read(fChild->output.Get(), buffer, sizeof buffer);
			if (n <= 0) {
				if (n == 0)
					fChild->output.Close();
				return;
			}
			if (fSaid.size() < 65536)
				fSaid.append(buffer, std::size_t(n));
		}
	}

	bool WroteAll() const { return fWritten == fText.size(); }
	int LostError() const { return fLostError; }
	const std::string& Said() const { return fSaid; }

private:
	// A short wait so a cancel, the time-out and the program's exit are seen
	// within a tenth of a second.
	void Wait(int milliseconds)
	{
		pollfd fds[2];
		nfds_t count = 0;
		if (fChild->input.Get() >= 0)
			fds[count++] = {fChild->input.Get(), POLLOUT, 0};
		if (fChild->output.Get() >= 0)
			fds[count++] = {fChild->output.Get(), POLLIN, 0};
		poll(fds, count, milliseconds);
	}

	void Write()
	{
		const int fd = fChild->input.Get();
		if (fd < 0)
			return;
		bool broken = false;
		while (fWritten < fText.size()) {
			const ssize_t n = send(fd, fText.data() + fWritten, fText.size() - fWritten,
				MSG_NOSIGNAL | MSG_DONTWAIT);
			if (n <= 0) {
				broken = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
				break;
			}
			fWritten += std::size_t(n);
		}
		if (WroteAll() || broken) {
			shutdown(fd, SHUT_WR);
			fChild->input.Close();
		}
	}

	Child* const fChild;
	const std::string& fText;
	std::size_t fWritten = 0;
	std::string fSaid;
	int fLostError = 0;
};

// What the program's end means, reported when it is a failure.
status_t Verdict(Stop stop, int status, Feed* feed, const Child& child,
	const std::string& program, int timeout)
{
	if (stop == Stop::Lost) {
		ReportSendFailure("cannot learn whether " + program + " accepted the message: "
			+ std::strerror(feed->LostError()));
		return B_ERROR;
	}
	if (stop != Stop::Exited) {
		kill(-child.pid, SIGKILL);
		while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
		}
		if (stop == Stop::Cancelled) {
			ReportSendFailure(program + " was stopped: sending was cancelled");
			return B_CANCELED;
		}
		ReportSendFailure(program + " was stopped after " + std::to_string(timeout)
			+ " s without finishing");
		return B_TIMED_OUT;
	}
	feed->Drain();
	if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && feed->WroteAll())
		return B_OK;
	std::string what = program + " " + DescribeExit(status);
	if (!feed->WroteAll())
		what += " before reading the whole message";
	if (const std::string line = FirstLine(feed->Said()); !line.empty())
		what += ": " + line;
	ReportSendFailure(what);
	return B_ERROR;
}

}	// namespace

status_t SendBySendmail(const OutgoingMail& mail, const MailSettings& settings)
{
	const std::string text = WithLfLineEnds(mail.text);
	Child child;
	if (!Spawn(mail, settings.sendmail, &child))
		return B_ERROR;
	Feed feed(&child, text);
	int status = 0;
	const Stop stop = feed.Run(Clock::now() + std::chrono::seconds(settings.timeout), &status);
	return Verdict(stop, status, &feed, child, settings.sendmail, settings.timeout);
}
