/*
 * Gives the mail tests controlled surroundings: temporary folders, environment changes that undo
 * themselves, a scripted SMTP server, refusing ports and throwaway certificates. The server is a
 * Python child process that shares a temporary folder with the test. Options go in as command-line
 * arguments, and the port number, messages and connection log come back as files, which the
 * accessors read afresh on each call. read_file gives an empty text for a missing file, and the
 * wait for the server's port depends on that.
 */
#include "MailTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <Eventually.h>

extern char** environ;

namespace {

using vexomat::testing::Eventually;

// Polls with WNOHANG so that the deadline can apply. An error from waitpid also counts as ended
// and leaves *status untouched, which is why callers set it to 0 first.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds deadline, int* status)
{
	return Eventually([&] {
		const pid_t reaped = waitpid(pid, status, WNOHANG);
		return reaped == pid || reaped < 0;
	}, "process " + std::to_string(pid) + " to end", deadline);
}

}	// namespace

TempDir::TempDir()
{
	// mkdtemp replaces the six X characters in place, so it needs this writable copy, which
	// afterwards holds the real path.
	std::string pattern = (std::filesystem::temp_directory_path() / "vexomat-mail-XXXXXX").string();
	if (mkdtemp(pattern.data()) == nullptr)
		throw std::runtime_error("mkdtemp failed");
	fPath = pattern;
}

TempDir::~TempDir()
{
	// The error_code overload keeps a failed removal from throwing out of the destructor.
	std::error_code ignored;
	std::filesystem::remove_all(fPath, ignored);
}

ScopedEnv::~ScopedEnv()
{
	// An empty optional records that the variable was not set before, which differs from being set
	// to an empty text.
	for (const auto& [name, value] : fSaved) {
		if (value)
			setenv(name.c_str(), value->c_str(), 1);
		else
			unsetenv(name.c_str());
	}
}

void ScopedEnv::Set(const std::string& name, std::optional<std::string> value)
{
	// Only the first change saves the old value. With A=1 at the start, Set to 2 and then to 3
	// still restores 1.
	if (fSaved.find(name) == fSaved.end()) {
		const char* old = getenv(name.c_str());
		fSaved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
	}
	if (value)
		setenv(name.c_str(), value->c_str(), 1);
	else
		unsetenv(name.c_str());
}

void use_private_home(ScopedEnv& env, const std::string& home)
{
	env.Set("HOME", home);
	env.Set("XDG_CONFIG_HOME", std::nullopt);
	env.Set("XDG_STATE_HOME", std::nullopt);
	// Nothing here creates this folder. With the bus address unset as well, a client that falls
	// back to the bus socket in the runtime folder finds none.
	env.Set("XDG_RUNTIME_DIR", home + "/no-runtime");
	env.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
	env.Set("VEXOMAT_MAILNAME_FILE", std::nullopt);
	// No mail program of the machine's own takes a send that finds no other way.
	env.Set("XDG_DATA_HOME", std::nullopt);
	// Pointed at a folder that is not created here, not unset: without the variable, programs fall
	// back to /usr/local/share and /usr/share. XDG_CONFIG_DIRS would likewise fall back to
	// /etc/xdg.
	env.Set("XDG_DATA_DIRS", home + "/no-system-data");
	env.Set("XDG_CONFIG_DIRS", home + "/no-system-config");
}

SmtpServer::SmtpServer(ServerOptions options)
{
	std::vector<std::string> arguments = {"/usr/bin/python3", MAIL_TEST_SERVER, "--dir", fDir.Path()};
	for (const std::string& address : options.refuse) {
		arguments.push_back("--refuse");
		arguments.push_back(address);
	}
	for (const std::string& address : options.refuseLater) {
		arguments.push_back("--refuse-later");
		arguments.push_back(address);
	}
	if (options.rejectData)
		arguments.push_back("--reject-data");
	if (options.stall)
		arguments.push_back("--stall");
	if (options.noGreeting)
		arguments.push_back("--no-greeting");
	if (!options.auth.empty()) {
		arguments.push_back("--auth");
		arguments.push_back(options.auth);
	}
	if (!options.tlsCert.empty()) {
		arguments.insert(arguments.end(), {"--tls-cert", options.tlsCert,
			"--tls-key", options.tlsKey});
	}
	if (!options.answerRcpt.empty()) {
		// Written before the spawn, so the file already exists when the server starts.
		AnswerRcptWith(options.answerRcpt);
		arguments.insert(arguments.end(), {"--answer-rcpt", fDir.Path() + "/answer-rcpt"});
	}
	// The pointers refer into the strings of arguments, so nothing may be added to that vector
	// from here until the spawn is done.
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	// The server's standard input is a pipe held here: when this process ends in
	// any way, the server sees end of file and quits.
	int input[2];
	// O_CLOEXEC closes both pipe ends in the child, while the copy that adddup2 puts on standard
	// input stays open. If the child inherited the writing end, it would hold its own input open
	// and not see end of file.
	if (pipe2(input, O_CLOEXEC) != 0)
		return;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
	const int spawned = posix_spawn(&fPid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(input[0]);
	// Stored before the spawn result is checked, so the destructor closes the pipe after a failed
	// start too.
	fStdin = input[1];
	if (spawned != 0) {
		fPid = -1;
		return;
	}

	const std::string portFile = fDir.Path() + "/port";
	bool ended = false;
	// Also watches for an early exit, so a server that fails at once does not use up the whole
	// wait. That waitpid has already reaped the child, so fPid becomes -1 to keep the destructor
	// from signalling a number that may belong to another process.
	Eventually([&] {
		int status = 0;
		ended = waitpid(fPid, &status, WNOHANG) == fPid;
		return ended || !read_file(portFile).empty();
	}, "the SMTP server to listen");
	if (ended)
		fPid = -1;
	else
		fPort = std::atoi(read_file(portFile).c_str());
}

// Asks the server to end by closing its input and sending SIGTERM, and after ten seconds kills it.
// The last waitpid blocks, so no zombie remains and the server is gone before fDir is deleted.
SmtpServer::~SmtpServer()
{
	if (fStdin >= 0)
		close(fStdin);
	if (fPid > 0) {
		int status = 0;
		kill(fPid, SIGTERM);
		if (!wait_for_exit(fPid, std::chrono::seconds(10), &status)) {
			kill(fPid, SIGKILL);
			waitpid(fPid, &status, 0);
		}
	}
}

// Messages are numbered from 0, and one counts once its .done file exists. The loop stops at the
// first gap: with 0.done and 1.done present it returns two messages, even if 2.eml is already
// there.
std::vector<ReceivedMail> SmtpServer::Received() const
{
	std::vector<ReceivedMail> mails;
	for (int n = 0;; n++) {
		const std::string base = fDir.Path() + "/" + std::to_string(n);
		if (!std::filesystem::exists(base + ".done"))
			break;
		ReceivedMail mail;
		mail.sender = read_file(base + ".from");
		std::istringstream recipients(read_file(base + ".rcpt"));
		for (std::string line; std::getline(recipients, line);)
			mail.recipients.push_back(line);
		mail.data = read_file(base + ".eml");
		mail.charset = read_file(base + ".charset");
		mail.body = read_file(base + ".body");
		mails.push_back(std::move(mail));
	}
	return mails;
}

// Counts line feeds, so a last line without one is not included, and a missing file gives 0.
int SmtpServer::Connections() const
{
	const std::string text = read_file(fDir.Path() + "/connections");
	return int(std::count(text.begin(), text.end(), '\n'));
}

std::string SmtpServer::Transmitted() const
{
	return read_file(fDir.Path() + "/transmitted");
}

// Changes only the file, not the object. The server is told of the file at its start, and only if
// options.answerRcpt was not empty.
void SmtpServer::AnswerRcptWith(const std::string& bytes) const
{
	write_file(fDir.Path() + "/answer-rcpt", bytes);
}

// Adds To even when it is empty, but leaves out the other fields if they have no text, so the
// message has no blank Subject, Cc or Bcc.
void fill_as_the_composer(BMailMessage& message, const std::string& to,
	const std::string& subject, const std::string& cc, const std::string& bcc,
	const std::string& body)
{
	message.AddHeaderField("To: ", to.c_str(), false);
	if (!subject.empty())
		message.AddHeaderField("Subject: ", subject.c_str(), false);
	if (!cc.empty())
		message.AddHeaderField("Cc: ", cc.c_str(), false);
	if (!bcc.empty())
		message.AddHeaderField("Bcc: ", bcc.c_str(), false);
	message.AddContent(body.data(), int32(body.size()), B_ISO1_CONVERSION, false);
}

status_t send_simple()
{
	BMailMessage message;
	fill_as_the_composer(message, "someone@example.invalid", "Re: Your mail", "", "",
		"Take that.\n");
	return message.Send(false, false);
}

// Binding to port 0 lets the kernel pick a free port, which getsockname then reads. The socket is
// closed before returning, so the number is not reserved; RefusingPort keeps hold of its own.
// Returns 0 on failure.
int unused_port()
{
	const int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	address.sin_port = 0;
	socklen_t size = sizeof address;
	int port = 0;
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
		&& getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
		port = ntohs(address.sin_port);
	close(fd);
	return port;
}

// The socket is bound but never listens, so connections to the port are refused while the object
// holds it.
RefusingPort::RefusingPort() : fSocket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof address;
	if (fSocket >= 0 && bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
		&& getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
		fPort = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
	if (fSocket >= 0)
		close(fSocket);
}

std::string make_msmtp_sendmail(const std::string& dir, int port)
{
	const std::string config = dir + "/msmtprc";
	write_file(config,
		"defaults\n"
		"auth off\n"
		"tls off\n"
		"timeout off\n"
		"account test\n"
		"host 127.0.0.1\n"
		"port " + std::to_string(port) + "\n"
		"from vexomat-test@example.invalid\n"
		"account default : test\n",
		0600);
	const std::string script = dir + "/sendmail";
	// exec replaces the shell with msmtp under the same process number, so sendmail.pid names the
	// running msmtp. The paths stand in single quotes, so dir must not contain one.
	write_file(script,
		"#!/bin/sh\n"
		"echo $$ > '" + dir + "/sendmail.pid'\n"
		"exec /usr/bin/msmtp -C '" + config + "' \"$@\"\n",
		0755);
	return script;
}

std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

void write_file(const std::string& path, const std::string& text, int mode)
{
	{
		// The inner block closes the stream, so the text is written out before the mode changes.
		// chmod then sets the exact mode, whatever the umask or an existing file's mode was.
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out << text;
	}
	chmod(path.c_str(), mode_t(mode));
}

// Reads up to the first empty line, with LF or CRLF line ends. A continuation line is joined with
// its leading blank kept: "Subject: a" followed by " b" gives "a b". Lines without a colon are
// skipped.
std::vector<std::pair<std::string, std::string>> header_fields(const std::string& message)
{
	std::vector<std::pair<std::string, std::string>> fields;
	std::size_t start = 0;
	while (start < message.size()) {
		std::size_t end = message.find('\n', start);
		if (end == std::string::npos)
			end = message.size();
		std::string line = message.substr(start, end - start);
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		start = end + 1;
		if (line.empty())
			break;
		if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
			fields.back().second += line;
			continue;
		}
		const std::size_t colon = line.find(':');
		if (colon == std::string::npos)
			continue;
		std::string value = line.substr(colon + 1);
		while (!value.empty() && value.front() == ' ')
			value.erase(value.begin());
		fields.emplace_back(line.substr(0, colon), value);
	}
	return fields;
}

// Ignores case in the name and returns the first match. A field that is present but empty gives an
// empty text, not nullopt.
std::optional<std::string> header_value(const std::string& message, const std::string& name)
{
	auto same = [](const std::string& a, const std::string& b) {
		if (a.size() != b.size())
			return false;
		for (std::size_t i = 0; i < a.size(); i++) {
			if (std::tolower(static_cast<unsigned char>(a[i]))
				!= std::tolower(static_cast<unsigned char>(b[i])))
				return false;
		}
		return true;
	};
	for (const auto& [field, value] : header_fields(message)) {
		if (same(field, name))
			return value;
	}
	return std::nullopt;
}

// Only CRLF ends a line here, so a lone line feed counts as a character. "ab\r\nabcd" gives 4.
std::size_t longest_line(const std::string& message)
{
	std::size_t longest = 0;
	std::size_t start = 0;
	while (start <= message.size()) {
		std::size_t end = message.find("\r\n", start);
		if (end == std::string::npos)
			end = message.size();
		longest = std::max(longest, end - start);
		start = end + 2;
	}
	return longest;
}

// The result travels as an exit status, so only 0 to 255 survive. -1 means that the fork failed,
// the time ran out or a signal ended the child. _exit skips the exit handlers and static
// destructors copied from the parent.
int run_in_child(const std::function<int()>& body, int timeout_seconds)
{
	const pid_t child = fork();
	if (child < 0)
		return -1;
	if (child == 0)
		_exit(body());
	int status = 0;
	if (!wait_for_exit(child, std::chrono::seconds(timeout_seconds), &status)) {
		kill(child, SIGKILL);
		waitpid(child, &status, 0);
		return -1;
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_shell(const std::string& command)
{
	const int status = std::system(command.c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TestCertificates make_test_certificates(const std::string& dir)
{
	TestCertificates made;
	made.caFile = dir + "/ca.pem";
	made.otherCaFile = dir + "/other-ca.pem";
	made.certFile = dir + "/server.pem";
	made.keyFile = dir + "/server.key";
	const std::string d = "'" + dir + "'";
	const std::string script =
		"set -e; cd " + d + "\n"
		"openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Test-CA "
		"-keyout ca.key -out ca.pem\n"
		"openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Other-CA "
		"-keyout other-ca.key -out other-ca.pem\n"
		"openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key "
		"-out server.csr\n"
		"printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > server.ext\n"
		"openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
		"-days 2 -extfile server.ext -out server.pem\n"
		"openssl x509 -in server.pem -pubkey -noout | openssl pkey -pubin -outform der "
		"| openssl dgst -sha256 -binary | base64 > pin\n";
	// set -e ends the script at a failing command, and the caller then gets an empty result. What
	// openssl printed stays in openssl.log in the same folder.
	if (run_shell("(" + script + ") >" + d + "/openssl.log 2>&1") != 0)
		return TestCertificates();
	std::string pin = read_file(dir + "/pin");
	// base64 ends its output with a line feed, which must not become part of the pin.
	while (!pin.empty() && (pin.back() == '\n' || pin.back() == '\r'))
		pin.pop_back();
	made.pin = "sha256//" + pin;
	return made;
}
