// Helpers for the mail tests: a scratch directory, environment settings that are
// put back, the loopback SMTP server (smtp_server.py under /usr/bin/python3), an
// msmtp-based sendmail program pointed at it, and the header and line checks.
#pragma once

#include <MailMessage.h>

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

// Sets (or, with nullopt, unsets) environment variables and restores them.
class ScopedEnv {
public:
	ScopedEnv() = default;
	~ScopedEnv();
	ScopedEnv(const ScopedEnv&) = delete;
	ScopedEnv& operator=(const ScopedEnv&) = delete;
	void Set(const std::string& name, std::optional<std::string> value);

private:
	std::map<std::string, std::optional<std::string>> fSaved;
};

// A user of its own for the mail code: HOME (so ~/.netrc) is home, the settings
// file and the mail log are under it, and there is no D-Bus session, so no keyring
// of the machine's user is asked, and no desktop folders beyond home's, so no mail
// program of the machine's. No VEXOMAT_MAILNAME_FILE.
void use_private_home(ScopedEnv& env, const std::string& home);

struct ReceivedMail {
	std::string sender;
	std::vector<std::string> recipients;
	std::string data;	// as the server received it
	std::string charset;
	std::string body;	// decoded by Python's email package, UTF-8, LF line ends
};

struct ServerOptions {
	std::vector<std::string> refuse;	// recipients answered with 550
	std::vector<std::string> refuseLater;	// recipients answered with 451
	bool rejectData = false;	// answers DATA with 554
	bool stall = false;	// never answers DATA
	bool noGreeting = false;	// takes connections and never says a word
	std::string auth;	// "user:password" the client must log in with
	std::string tlsCert;	// with tlsKey: STARTTLS offered and required
	std::string tlsKey;
	std::string answerRcpt;	// when set: what every RCPT is answered with (CRLF added)
};

// A CA and a server certificate for 127.0.0.1 signed by it, and a second CA that
// signed nothing, made by openssl in dir; pin is the server key's sha256//BASE64 as
// openssl computes it.
struct TestCertificates {
	std::string caFile;
	std::string otherCaFile;
	std::string certFile;
	std::string keyFile;
	std::string pin;
};
TestCertificates make_test_certificates(const std::string& dir);

// Runs a command line with /bin/sh; its exit status.
int run_shell(const std::string& command);

// The test server, running from construction to destruction.
class SmtpServer {
public:
	explicit SmtpServer(ServerOptions options = {});
	~SmtpServer();
	SmtpServer(const SmtpServer&) = delete;
	SmtpServer& operator=(const SmtpServer&) = delete;

	bool Running() const { return fPort > 0; }
	int Port() const { return fPort; }
	std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(fPort); }
	std::vector<ReceivedMail> Received() const;
	// Connections taken so far.
	int Connections() const;
	// Every MAIL and RCPT command (as a line) and every message text sent to it, in
	// order, whatever the answers were.
	std::string Transmitted() const;
	// From now on every RCPT is answered with these bytes (the server was made with
	// an answerRcpt).
	void AnswerRcptWith(const std::string& bytes) const;

private:
	TempDir fDir;
	pid_t fPid = -1;
	int fStdin = -1;
	int fPort = 0;
};

// The composer's own sequence of calls for the given fields and body: To always,
// Subject, Cc and Bcc only when not empty, then the body.
void fill_as_the_composer(BMailMessage& message, const std::string& to,
	const std::string& subject, const std::string& cc, const std::string& bcc,
	const std::string& body);

// Sends a short reply to someone@example.invalid as the composer does, the way
// the mail settings say.
status_t send_simple();

// A port on 127.0.0.1 where nothing listens at the moment of asking; another
// program may take it later.
int unused_port();

// A port on 127.0.0.1 that refuses every connection for as long as this lives: it
// is bound and never listens, so nobody else can take it meanwhile.
class RefusingPort {
public:
	RefusingPort();
	~RefusingPort();
	RefusingPort(const RefusingPort&) = delete;
	RefusingPort& operator=(const RefusingPort&) = delete;

	int Number() const { return fPort; }

private:
	int fSocket = -1;
	int fPort = 0;
};

// Writes DIR/sendmail: a script that runs msmtp with a configuration for
// 127.0.0.1:port, after noting its process id in DIR/sendmail.pid.
std::string make_msmtp_sendmail(const std::string& dir, int port);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text, int mode = 0644);

// Header fields of a message (folded lines joined), in order; names as written.
std::vector<std::pair<std::string, std::string>> header_fields(const std::string& message);
std::optional<std::string> header_value(const std::string& message, const std::string& name);
std::size_t longest_line(const std::string& message);	// without its CRLF

// Runs body in a forked child (for process-wide state such as CancelAll) and
// returns its exit status, or -1 when it had to be killed after timeout_seconds.
int run_in_child(const std::function<int()>& body, int timeout_seconds);
