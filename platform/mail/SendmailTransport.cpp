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

std::string describe_exit(int status)
{
	if (WIFEXITED(status))
		return "exited with status " + std::to_string(WEXITSTATUS(status));
	if (WIFSIGNALED(status))
		return std::string("was killed by signal ") + strsignal(WTERMSIG(status));
	return "stopped";
}

// The first non-empty line of what the program wrote, for the failure report.
std::string first_line(const std::string& output)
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

}	// namespace

status_t SendBySendmail(const OutgoingMail& mail, const MailSettings& settings)
{
	const std::string& program = settings.sendmail;

	// sendmail reads a message in the local convention: lines end in LF. The text
	// holds CR only in its CRLF line ends (a CR of the body is encoded), so this
	// changes nothing else.
	std::string text;
	text.reserve(mail.text.size());
	for (std::size_t i = 0; i < mail.text.size(); i++) {
		if (!(mail.text[i] == '\r' && i + 1 < mail.text.size() && mail.text[i + 1] == '\n'))
			text += mail.text[i];
	}

	// Standard input is a socket so that writing after the program has gone gives
	// EPIPE (MSG_NOSIGNAL) instead of a SIGPIPE for the whole process.
	int input[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
		ReportMailFailure(std::string("cannot start ") + program + ": " + std::strerror(errno));
		return B_ERROR;
	}
	FileDescriptor ourInput(input[0]);
	FileDescriptor theirInput(input[1]);
	int output[2];
	if (pipe2(output, O_CLOEXEC) != 0) {
		ReportMailFailure(std::string("cannot start ") + program + ": " + std::strerror(errno));
		return B_ERROR;
	}
	FileDescriptor ourOutput(output[0]);
	FileDescriptor theirOutput(output[1]);

	// sendmail -i -f SENDER -- RECIPIENT...: "--" ends the options, so a recipient
	// that starts with "-" is still an address.
	std::vector<std::string> arguments = {program, "-i", "-f", mail.sender, "--"};
	arguments.insert(arguments.end(), mail.recipients.begin(), mail.recipients.end());
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, theirInput.Get(), STDIN_FILENO);
	posix_spawn_file_actions_adddup2(&actions, theirOutput.Get(), STDOUT_FILENO);
	posix_spawn_file_actions_adddup2(&actions, theirOutput.Get(), STDERR_FILENO);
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

	pid_t child = -1;
	const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes,
		argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	theirInput.Close();
	theirOutput.Close();
	if (spawned != 0) {
		ReportMailFailure("cannot start " + program + ": " + std::strerror(spawned));
		return B_ERROR;
	}

	fcntl(ourInput.Get(), F_SETFL, fcntl(ourInput.Get(), F_GETFL) | O_NONBLOCK);
	fcntl(ourOutput.Get(), F_SETFL, fcntl(ourOutput.Get(), F_GETFL) | O_NONBLOCK);

	using Clock = std::chrono::steady_clock;
	const Clock::time_point deadline = Clock::now() + std::chrono::seconds(settings.timeout);
	std::size_t written = 0;
	bool inputBroken = false;
	std::string said;
	int status = 0;
	bool exited = false;
	enum class Stop { None, TimedOut, Cancelled } stop = Stop::None;

	auto drain = [&] {
		char buffer[4096];
		for (;;) {
			const ssize_t n = read(ourOutput.Get(), buffer, sizeof buffer);
			if (n > 0) {
				if (said.size() < 65536)
					said.append(buffer, std::size_t(n));
				continue;
			}
			if (n == 0)
				ourOutput.Close();
			return;
		}
	};

	while (!exited) {
		if (MailCancelled()) {
			stop = Stop::Cancelled;
			break;
		}
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - Clock::now()).count();
		if (left <= 0) {
			stop = Stop::TimedOut;
			break;
		}

		pollfd fds[2];
		nfds_t count = 0;
		if (ourInput.Get() >= 0)
			fds[count++] = {ourInput.Get(), POLLOUT, 0};
		if (ourOutput.Get() >= 0)
			fds[count++] = {ourOutput.Get(), POLLIN, 0};
		// A short wait so a cancel, the time-out and the program's exit are seen
		// within a tenth of a second.
		poll(fds, count, int(std::min<long long>(left, 100)));

		if (ourInput.Get() >= 0) {
			while (written < text.size()) {
				const ssize_t n = send(ourInput.Get(), text.data() + written,
					text.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
				if (n > 0) {
					written += std::size_t(n);
				} else {
					if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
						inputBroken = true;
					break;
				}
			}
			if (written == text.size() || inputBroken) {
				shutdown(ourInput.Get(), SHUT_WR);
				ourInput.Close();
			}
		}
		if (ourOutput.Get() >= 0)
			drain();

		const pid_t reaped = waitpid(child, &status, WNOHANG);
		if (reaped == child) {
			exited = true;
		} else if (reaped < 0 && errno != EINTR) {
			// Someone else reaped it (SIGCHLD ignored): its verdict is unknown.
			ReportMailFailure("cannot learn whether " + program + " accepted the message: "
				+ std::strerror(errno));
			return B_ERROR;
		}
	}

	if (!exited) {
		kill(-child, SIGKILL);
		while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
		}
		if (stop == Stop::Cancelled) {
			ReportMailFailure(program + " was stopped: sending was cancelled");
			return B_CANCELED;
		}
		ReportMailFailure(program + " was stopped after " + std::to_string(settings.timeout)
			+ " s without finishing");
		return B_TIMED_OUT;
	}
	if (ourOutput.Get() >= 0)
		drain();

	if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && written == text.size())
		return B_OK;

	std::string what = program + " " + describe_exit(status);
	if (written != text.size())
		what += " before reading the whole message";
	const std::string line = first_line(said);
	if (!line.empty())
		what += ": " + line;
	ReportMailFailure(what);
	return B_ERROR;
}
