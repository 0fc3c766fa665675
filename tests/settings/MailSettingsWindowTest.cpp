// The settings window as a person meets it, in-process on Qt's offscreen platform
// and driven through the display's own input path: the file's account in the
// fields and its problems in an alert, Save (the file, its mode, the keys the
// window does not show, the password only in the keyring), and Send Test Mail to
// real SMTP servers on loopback, with the whole reason of a failure, an untrusted
// certificate's fingerprint and the trust that follows, a send that runs off the
// window's thread, the last failed send (the composer's too) shown below the buttons
// with its key to trust, and greyed-out fields. Runs in a D-Bus session with a
// keyring of its own (keyring_session.sh).
#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <AlertTestInput.h>
#include <Button.h>
#include <CertificateProblem.h>
#include <Eventually.h>
#include <FailureNotice.h>
#include <LastMailFailure.h>
#include <LooperPort.h>
#include <MailKeyring.h>
#include <MailSettings.h>
#include <MenuField.h>
#include <StringView.h>
#include <TestInput.h>
#include <TextControl.h>
#include <TextView.h>

#include "EventuallyOnDisplay.h"
#include "MailSettingsWindow.h"
#include "MailTestSupport.h"

using namespace display::testing;
using vexomat::testing::EventuallyOnDisplay;

namespace {

// A settings window on screen for the file at path; gone at the end of the test.
class SettingsWindow {
public:
	explicit SettingsWindow(const std::string& path) : fWindow(new MailSettingsWindow(path))
	{
		fWindow->Show();
		fId = fWindow->DisplayId();
		EXPECT_TRUE(EventuallyOnDisplay([this] { return IsOnScreen(fId); },
			"the window on screen"));
	}
	~SettingsWindow()
	{
		if (fClosed)
			return;
		while (HasAlert(fId))
			ClickAlertButton(fId, int(AlertButtons(fId).size()) - 1);
		// From this thread, Quit() has the window's own thread quit it and waits.
		fWindow->Quit();
	}

	// The window's port, to see it gone after its close box.
	std::shared_ptr<BPrivate::LooperPort> Port() const { return fWindow->Port(); }
	void Closed() { fClosed = true; }

	uint32 Id() const { return fId; }

	template <typename F>
	auto Locked(F read)
	{
		EXPECT_TRUE(fWindow->Lock());
		auto value = read(fWindow);
		fWindow->Unlock();
		return value;
	}

	// The controls and their ids are set when the window is made and never change, so
	// they are read without the lock (which an open alert holds).
	template <typename C>
	uint32 View(C* MailSettingsWindow::*control) const
	{
		return (fWindow->*control)->DisplayId();
	}

	// Replaces a field's text the way a person does.
	void Type(BTextControl* MailSettingsWindow::*field, const std::string& text)
	{
		const uint32 view = View(field);
		ASSERT_TRUE(TypeText(view, ""));
		ASSERT_TRUE(PressKey(fId, Key::A, kControl));
		ASSERT_TRUE(PressKey(fId, Key::Delete));
		ASSERT_TRUE(TypeText(view, text));
	}

	std::string Text(BTextControl* MailSettingsWindow::*field)
	{
		return Locked([field](MailSettingsWindow* w) { return std::string((w->*field)->Text()); });
	}

	void Press(BButton* MailSettingsWindow::*button) { ASSERT_TRUE(Click(View(button))); }

	// Chooses a way of sending; returns once the server fields are enabled or not as
	// it asks (so that typing into them reaches them).
	void ChooseMethod(const std::string& label)
	{
		ASSERT_TRUE(ChooseMenuItem(View(&MailSettingsWindow::Method_Ctl), label));
		const bool server = label.rfind("SMTP", 0) == 0;
		ASSERT_TRUE(EventuallyOnDisplay([&] {
			return Locked([](MailSettingsWindow* w) { return w->Server_Ctl->IsEnabled(); })
				== server;
		}, "the server field enabled as the way of sending asks"));
	}

	// The text of the alert that comes up; empty when none does.
	std::string WaitAlert()
	{
		if (!EventuallyOnDisplay([this] { return HasAlert(fId); },
			"an alert", std::chrono::seconds(60)))
			return {};
		return AlertText(fId);
	}
	void Answer(int button)
	{
		ASSERT_TRUE(ClickAlertButton(fId, button));
		ASSERT_TRUE(EventuallyOnDisplay([this] { return !HasAlert(fId); }, "the alert to go"));
	}

private:
	MailSettingsWindow* fWindow;
	uint32 fId = 0;
	bool fClosed = false;
};

std::string Contains(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos ? std::string() : "\"" + part + "\" not in:\n" + text;
}

int Mode(const std::string& path)
{
	struct stat info{};
	return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

std::string Fingerprint(const std::string& certFile, const std::string& dir)
{
	if (run_shell("openssl x509 -in '" + certFile + "' -noout -fingerprint -sha256 | sed 's/^.*=//' > '"
			+ dir + "/fingerprint'") != 0)
		return {};
	std::string text = read_file(dir + "/fingerprint");
	while (!text.empty() && text.back() == '\n')
		text.pop_back();
	return text;
}

// How often part is in text.
int Count(const std::string& text, const std::string& part)
{
	int count = 0;
	for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

// The mail log and the last failure of this test alone, under dir.
class PrivateState {
public:
	explicit PrivateState(const std::string& dir) : fDir(dir + "/state")
	{
		fEnv.Set("XDG_STATE_HOME", fDir);
	}
	std::string Log() const { return read_file(fDir + "/vexomat/mail.log"); }

private:
	const std::string fDir;
	ScopedEnv fEnv;
};

// The keyring of this session is not reachable while one lives.
class NoKeyring {
public:
	NoKeyring(const std::string& dir)
	{
		fEnv.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
		fEnv.Set("XDG_RUNTIME_DIR", dir + "/no-runtime");
	}

private:
	ScopedEnv fEnv;
};

// The desktop notification service of this session (notification_service.py), from
// construction to destruction; with markup it reads the body as markup.
class NotificationService {
public:
	NotificationService(const std::string& dir, bool markup)
		:
		fRecord(dir + (markup ? "/markup-" : "/plain-") + "notices.jsonl"),
		fOutput(fRecord + ".out")
	{
		std::vector<std::string> arguments = {"/usr/bin/python3", NOTIFICATION_SERVICE, fRecord};
		if (markup)
			arguments.push_back("--markup");
		std::vector<char*> argv;
		for (std::string& argument : arguments)
			argv.push_back(argument.data());
		argv.push_back(nullptr);
		// It ends when its standard input, a pipe held here, closes.
		int input[2];
		if (pipe2(input, O_CLOEXEC) != 0)
			return;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
		posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, fOutput.c_str(),
			O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (posix_spawn(&fPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
			fPid = -1;
		posix_spawn_file_actions_destroy(&actions);
		close(input[0]);
		fStdin = input[1];
		fReady = fPid > 0 && vexomat::testing::Eventually([this] {
			return read_file(fOutput) == "ready\n";
		}, "the notification service on the bus", std::chrono::seconds(60));
	}
	~NotificationService()
	{
		close(fStdin);
		if (fPid > 0)
			waitpid(fPid, nullptr, 0);
	}

	bool Ready() const { return fReady; }

	// The body of each notification as the service shows it, in order.
	std::vector<std::string> Shown() const
	{
		const std::string list = fRecord + ".shown";
		run_shell("/usr/bin/python3 -c 'import json, sys\nfor line in open(sys.argv[1], "
			"encoding=\"utf-8\"): sys.stdout.write(str(json.loads(line)[\"shown\"]) + "
			"\"\\0\")' '" + fRecord + "' > '" + list + "' 2>/dev/null");
		std::vector<std::string> shown;
		const std::string text = read_file(list);
		for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos;
				at = end + 1)
			shown.push_back(text.substr(at, end - at));
		return shown;
	}

private:
	const std::string fRecord;
	const std::string fOutput;
	pid_t fPid = -1;
	int fStdin = -1;
	bool fReady = false;
};

// Whether text is valid UTF-8 without a control character (a tab, a line break, an
// escape, a C1 control).
bool IsCleanLine(const std::string& text)
{
	if (!g_utf8_validate_len(text.data(), text.size(), nullptr))
		return false;
	for (const char* c = text.data(); c < text.data() + text.size(); c = g_utf8_next_char(c)) {
		const gunichar code = g_utf8_get_char(c);
		if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
			return false;
	}
	return true;
}

}	// namespace

TEST(MailSettingsWindow, ShowsTheFilesAccountInTheFields)
{
	const struct {
		const char* file;
		const char* name;
		const char* address;
		const char* method;
		const char* server;
		bool serverFields;
	} cases[] = {
		{"Server=smtp://mail.example.org:587\nFrom=Jane Doe <jane@example.org>\nUser=jane\n",
			"Jane Doe", "jane@example.org", "SMTP with STARTTLS", "mail.example.org:587", true},
		{"Server=smtps://mail.example.org\nFrom=\"Doe, Jane\" <jane@example.org>\n",
			"Doe, Jane", "jane@example.org", "SMTP over TLS", "mail.example.org", true},
		{"From=jane@example.org\n", "", "jane@example.org", "This machine's sendmail", "", false},
		// Nothing set up: a send opens the desktop's mail program.
		{"", "", "", "Your mail program: Fake Mail", "", false},
		{"SendBy=sendmail\n", "", "", "This machine's sendmail", "", false},
		{"Server=smtp://mail.example.org:587\nSendBy=mail program\n", "", "",
			"Your mail program: Fake Mail", "mail.example.org:587", false},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.file);
		TempDir dir;
		const std::string path = dir.Path() + "/mail.conf";
		write_file(path, std::string("[Mail]\n") + row.file, 0600);
		SettingsWindow window(path);
		EXPECT_EQ(WindowTitle(window.Id()), "Vexomat Mail Settings");
		EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Name_Ctl)), row.name);
		EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Address_Ctl)), row.address);
		EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Method_Ctl)), row.method);
		EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Server_Ctl)), row.server);
		window.Locked([&](MailSettingsWindow* w) {
			EXPECT_EQ(w->Server_Ctl->IsEnabled(), row.serverFields);
			EXPECT_EQ(w->Password_Ctl->IsEnabled(), row.serverFields);
			return 0;
		});
		EXPECT_EQ(MenuItemLabels(window.View(&MailSettingsWindow::Method_Ctl)),
			(std::vector<std::string>{"SMTP with STARTTLS", "SMTP over TLS",
				"This machine's sendmail", "Your mail program: Fake Mail"}));
		EXPECT_FALSE(HasAlert(window.Id()));
	}
}

TEST(MailSettingsWindow, ShowsBadValuesAsWrittenWithTheirReasons)
{
	TempDir dir;
	const std::string path = dir.Path() + "/mail.conf";
	write_file(path, "[Mail]\nServer=smtp://mail.example.org:587\nFrom=jane\nTimeout=soon\n"
		"Password=hunter2\n", 0600);
	SettingsWindow window(path);
	const std::string text = window.WaitAlert();
	EXPECT_EQ(Contains(text, path + ": Timeout \"soon\" is not a whole number"), "");
	EXPECT_EQ(Contains(text, path + ": From is not an address"), "");
	EXPECT_EQ(Contains(text, "a password is never kept in this file"), "");
	EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
	EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Address_Ctl)), "jane");
	window.Answer(0);
	EXPECT_NE(WidgetText(window.View(&MailSettingsWindow::Status_Ctl)), "");

	// Saving them as they are is refused with the same reasons; the file stays.
	const std::string before = read_file(path);
	window.Press(&MailSettingsWindow::Save_Ctl);
	EXPECT_EQ(Contains(window.WaitAlert(), path + ": Timeout \"soon\""), "");
	window.Answer(0);
	EXPECT_EQ(read_file(path), before);
}

TEST(MailSettingsWindow, AFileItCannotReadWholeIsSaidSoLineByLine)
{
	const struct {
		const char* name;
		const char* file;	// "": mail.conf is a FIFO
		const char* alert;	// how the alert starts; "": none comes up
		const char* line;	// what it says of the line
		const char* address;	// the field, as the file gives it
		const char* status;
	} cases[] = {
		{"comments with ;", "; mine\n[Mail]\n  ; who I am\nFrom=jane@example.org\n", "", "",
			"jane@example.org", ""},
		{"a line that is no setting", "[Mail]\nFrom=jane@example.org\nServer smtp://x\n",
			"Some lines of the file cannot be read, and what they say is not shown; the other "
			"settings are shown as they are written:", "line 3: \"Server smtp://x\" is not a "
			"setting; write Key=value", "jane@example.org",
			"Some lines in the file cannot be read; see the alert."},
		{"terminal escapes and bytes that are not UTF-8",
			"[Mail]\nFrom=jane@example.org\n\x1B]0;title\x07 caf\xE9\n",
			"Some lines of the file cannot be read", "line 3: \"?]0;title? caf\xEF\xBF\xBD\" is "
			"not a setting", "jane@example.org",
			"Some lines in the file cannot be read; see the alert."},
		{"no plain file", "", "The settings file cannot be read, so none of its settings are "
			"shown:", "is a FIFO, not a plain file", "",
			"The settings file cannot be read; see the alert."},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		TempDir dir;
		const std::string path = dir.Path() + "/mail.conf";
		if (*c.file == '\0') {
			ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
		} else {
			write_file(path, c.file, 0600);
		}
		SettingsWindow window(path);
		EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Address_Ctl)), c.address);
		if (*c.alert == '\0') {
			EXPECT_FALSE(HasAlert(window.Id()));
			continue;
		}
		const std::string text = window.WaitAlert();
		EXPECT_EQ(text.rfind(c.alert, 0), 0u) << text;
		EXPECT_EQ(Contains(text, c.line), "");
		window.Answer(0);
		EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Status_Ctl)), c.status);
		// Saving would lose the line or keep the file unreadable: it is refused, naming it.
		window.Press(&MailSettingsWindow::Save_Ctl);
		EXPECT_EQ(Contains(window.WaitAlert(), c.line), "");
		window.Answer(0);
		if (*c.file != '\0') {
			EXPECT_EQ(read_file(path), c.file);
		}
	}
}

TEST(MailSettingsWindow, SaveOverAKeySetTwiceSaysWhichValueItKeepsAndKeepsIt)
{
	TempDir dir;
	const std::string path = dir.Path() + "/mail.conf";
	const std::string file = "[Mail]\nServer=smtp://a.example.org:25\nFrom=jane@example.org\n"
		"Server=smtp://b.example.org:25\nTimeout=10\n# slower\nTimeout=20\n[Mail]\nTimeout=30\n";
	write_file(path, file, 0600);
	SettingsWindow window(path);
	EXPECT_EQ(Contains(window.WaitAlert(), "line 4: Server is set a second time"), "");
	window.Answer(0);
	// The window shows the last one, as the key file reads it; the person changes it.
	EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Server_Ctl)), "b.example.org:25");
	window.Type(&MailSettingsWindow::Server_Ctl, "c.example.org:25");

	window.Press(&MailSettingsWindow::Save_Ctl);
	std::string text = window.WaitAlert();
	EXPECT_EQ(Contains(text, "Server (lines 2 and 4): \"smtp://c.example.org:25\"\n"), "");
	EXPECT_EQ(Contains(text, "Timeout (lines 5, 7 and 9): \"30\""), "");
	EXPECT_EQ(Contains(text, "[Mail] (lines 1 and 8): one group"), "");
	EXPECT_EQ(AlertButtons(window.Id()), (std::vector<std::string>{"Save", "Cancel"}));
	window.Answer(1);
	EXPECT_EQ(read_file(path), file);

	window.Press(&MailSettingsWindow::Save_Ctl);
	text = window.WaitAlert();
	window.Answer(0);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return read_file(path) != file; }, "the file saved"));
	EXPECT_EQ(read_file(path), "[Mail]\nServer=smtp://c.example.org:25\nFrom=jane@example.org\n"
		"Timeout=30\n# slower\n");
	MailAccount account;
	std::vector<MailSettingError> errors;
	EXPECT_TRUE(MailSettingsFile::Load(path, &account, &errors));
	EXPECT_EQ(account.server, "smtp://c.example.org:25");
	EXPECT_EQ(account.timeout, "30");
}

TEST(MailSettingsWindow, SaveWritesAPrivateFileAndKeepsTheKeysTheWindowDoesNotShow)
{
	TempDir dir;
	const std::string path = dir.Path() + "/vexomat/mail.conf";
	run_shell("mkdir -p '" + dir.Path() + "/vexomat'");
	write_file(path, "# mine\n[Mail]\nTimeout=12\nSendmail=/usr/sbin/sendmail\n[Other]\nKey=1\n", 0644);
	SettingsWindow window(path);
	window.ChooseMethod("SMTP over TLS");
	window.Type(&MailSettingsWindow::Name_Ctl, "Doe, Jane");
	window.Type(&MailSettingsWindow::Address_Ctl, "jane@example.org");
	window.Type(&MailSettingsWindow::Server_Ctl, "Mail.Example.org:465");
	window.Type(&MailSettingsWindow::User_Ctl, "jane");
	window.Press(&MailSettingsWindow::Save_Ctl);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return read_file(path).find("Server=") != std::string::npos; },
		"a Server in the file"));
	EXPECT_FALSE(HasAlert(window.Id())) << AlertText(window.Id());
	EXPECT_EQ(Mode(path), 0600);
	const std::string file = read_file(path);
	for (const char* line : {"Server=smtps://Mail.Example.org:465\n",
			"From=\"Doe, Jane\" <jane@example.org>\n", "User=jane\n", "Timeout=12\n",
			"Sendmail=/usr/sbin/sendmail\n", "[Other]\nKey=1\n", "# mine\n"})
		EXPECT_EQ(Contains(file, line), "");
	const uint32 status = window.View(&MailSettingsWindow::Status_Ctl);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return WidgetText(status).rfind("Saved", 0) == 0; },
		"the status to say Saved"))
		<< WidgetText(status);
}

// SendBy goes into the file only where the account without it would be sent
// another way; a server stays there while the mail program is chosen.
TEST(MailSettingsWindow, SaveWritesTheWayOfSendingWhereTheFileNeedsIt)
{
	const struct {
		const char* file;	// null: none
		const char* method;
		std::vector<std::string> lines;	// of [Mail] after Save, in order
	} cases[] = {
		{"[Mail]\nFrom=jane@example.org\n", "Your mail program: Fake Mail",
			{"From=jane@example.org", "SendBy=mail program"}},
		{nullptr, "This machine's sendmail", {"SendBy=sendmail"}},
		{nullptr, "Your mail program: Fake Mail", {}},
		{"[Mail]\nServer=smtp://mail.example.org:587\n", "Your mail program: Fake Mail",
			{"Server=smtp://mail.example.org:587", "SendBy=mail program"}},
		{"[Mail]\nServer=smtp://mail.example.org:587\nSendBy=mail program\n",
			"SMTP with STARTTLS", {"Server=smtp://mail.example.org:587"}},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(std::string(row.file != nullptr ? row.file : "no file") + " → " + row.method);
		TempDir dir;
		const std::string path = dir.Path() + "/mail.conf";
		if (row.file != nullptr)
			write_file(path, row.file, 0600);
		SettingsWindow window(path);
		window.ChooseMethod(row.method);
		window.Press(&MailSettingsWindow::Save_Ctl);
		const uint32 status = window.View(&MailSettingsWindow::Status_Ctl);
		ASSERT_TRUE(EventuallyOnDisplay([&] { return WidgetText(status).rfind("Saved", 0) == 0; },
			"the status to say Saved")) << WidgetText(status);
		std::string want = "[Mail]\n";
		for (const std::string& line : row.lines)
			want += line + "\n";
		EXPECT_EQ(read_file(path), want);
		// Saved as shown: closing asks nothing.
		const auto port = window.Port();
		ASSERT_TRUE(CloseBox(window.Id()));
		ASSERT_TRUE(EventuallyOnDisplay([&] { return port->IsGone() || HasAlert(window.Id()); },
			"the window to close"));
		ASSERT_FALSE(HasAlert(window.Id())) << AlertText(window.Id());
		window.Closed();
	}
}

TEST(MailSettingsWindow, FieldsThatMakeNoAccountAreRefusedWithAReason)
{
	const struct {
		const char* name;
		const char* address;
		const char* server;
		const char* reason;
	} cases[] = {
		{"", "jane@example.org", "", "Which server?"},
		{"Jane", "", "mail.example.org:587", "needs your address"},
		{"", "jane@example.org", "http://mail.example.org", "must start with smtp://"},
		{"", "jane", "mail.example.org:587", "From is not an address"},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.reason);
		TempDir dir;
		const std::string path = dir.Path() + "/mail.conf";
		SettingsWindow window(path);
		window.ChooseMethod("SMTP with STARTTLS");
		window.Type(&MailSettingsWindow::Name_Ctl, row.name);
		window.Type(&MailSettingsWindow::Address_Ctl, row.address);
		window.Type(&MailSettingsWindow::Server_Ctl, row.server);
		for (auto button : {&MailSettingsWindow::Save_Ctl, &MailSettingsWindow::Test_Ctl}) {
			window.Press(button);
			EXPECT_EQ(Contains(window.WaitAlert(), row.reason), "");
			window.Answer(0);
		}
		EXPECT_EQ(Mode(path), -1) << "a file was written";
	}
}

TEST(MailSettingsWindow, APasswordIsTypedHiddenAndGoesOnlyIntoTheKeyring)
{
	TempDir dir;
	const std::string path = dir.Path() + "/mail.conf";
	const std::string password = "s3cret pass";
	ServerOptions options;
	options.auth = "jane:" + password;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	const std::string serverUrl = server.Url();
	std::string why;
	ASSERT_TRUE(MailKeyringClear(MailServerKey(serverUrl), "jane", &why)) << why;

	SettingsWindow window(path);
	window.ChooseMethod("SMTP with STARTTLS");
	window.Type(&MailSettingsWindow::Address_Ctl, "jane@example.org");
	window.Type(&MailSettingsWindow::Server_Ctl, serverUrl.substr(7));
	window.Type(&MailSettingsWindow::User_Ctl, "jane");
	window.Type(&MailSettingsWindow::Password_Ctl, password);
	const uint32 field = window.View(&MailSettingsWindow::Password_Ctl);
	// The screen shows one mask character for each typed one, the window has the text.
	EXPECT_TRUE(EventuallyOnDisplay([&] { return window.Text(&MailSettingsWindow::Password_Ctl) == password; },
		"the password in its field"));
	const std::string shown = WidgetText(field);
	EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
	EXPECT_EQ(shown.size(), password.size() * std::string("\xe2\x97\x8f").size()) << shown;

	// Without a keyring the password is kept nowhere, and the window says so.
	{
		NoKeyring none(dir.Path());
		window.Press(&MailSettingsWindow::Save_Ctl);
		EXPECT_EQ(Contains(window.WaitAlert(), "no keyring"), "");
		window.Answer(0);
	}
	EXPECT_EQ(Mode(path), 0600);
	EXPECT_EQ(read_file(path).find(password), std::string::npos);
	MailPassword stored;
	EXPECT_FALSE(MailKeyringLookup(MailServerKey(serverUrl), "jane", &stored, &why));
	EXPECT_EQ(window.Text(&MailSettingsWindow::Password_Ctl), password);

	// With one, Save puts it there and the window forgets it; a test mail logs in
	// with the keyring's password.
	window.Press(&MailSettingsWindow::Save_Ctl);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return window.Text(&MailSettingsWindow::Password_Ctl).empty(); },
		"the password field emptied"));
	EXPECT_FALSE(HasAlert(window.Id())) << AlertText(window.Id());
	ASSERT_TRUE(MailKeyringLookup(MailServerKey(serverUrl), "jane", &stored, &why)) << why;
	EXPECT_STREQ(stored.Text(), password.c_str());
	EXPECT_EQ(read_file(path).find(password), std::string::npos);
	EXPECT_EQ(WidgetText(field), "");

	window.Press(&MailSettingsWindow::Test_Ctl);
	EXPECT_EQ(Contains(window.WaitAlert(), "on its way"), "");
	window.Answer(0);
	const auto received = server.Received();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].sender, "jane@example.org");
	EXPECT_EQ(received[0].recipients, std::vector<std::string>{"jane@example.org"});
	MailKeyringClear(MailServerKey(serverUrl), "jane", &why);
}

TEST(MailSettingsWindow, AFailedTestMailShowsTheWholeReason)
{
	TempDir dir;
	const std::string path = dir.Path() + "/mail.conf";
	ServerOptions options;
	options.refuse = {"jane@example.org"};
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	write_file(path, "[Mail]\nServer=" + server.Url() + "\nFrom=jane@example.org\n", 0600);
	SettingsWindow window(path);
	window.Press(&MailSettingsWindow::Test_Ctl);
	const std::string text = window.WaitAlert();
	EXPECT_EQ(Contains(text, "The test mail was not sent"), "");
	EXPECT_EQ(Contains(text, "sending to " + server.Url() + " failed: RCPT failed: 550"), "");
	EXPECT_EQ(AlertButtons(window.Id()), std::vector<std::string>{"OK"});
	window.Answer(0);
	EXPECT_TRUE(server.Received().empty());
}

TEST(MailSettingsWindow, AnUntrustedCertificateCanBeTrustedByItsFingerprint)
{
	TempDir dir;
	const TestCertificates certs = make_test_certificates(dir.Path());
	ASSERT_FALSE(certs.pin.empty());
	const std::string fingerprint = Fingerprint(certs.certFile, dir.Path());
	ASSERT_FALSE(fingerprint.empty());
	ServerOptions options;
	options.tlsCert = certs.certFile;
	options.tlsKey = certs.keyFile;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	const std::string path = dir.Path() + "/mail.conf";
	write_file(path, "[Mail]\nServer=" + server.Url() + "\nFrom=jane@example.org\n", 0600);
	const std::string before = read_file(path);

	SettingsWindow window(path);
	// Cancel trusts nothing and writes nothing. The fingerprint is shown once, in
	// groups that a line break never splits, and the settings file's keys not at all.
	window.Press(&MailSettingsWindow::Test_Ctl);
	std::string text = window.WaitAlert();
	EXPECT_EQ(Count(text, FingerprintLines(fingerprint)), 1) << text;
	EXPECT_EQ(Count(text, fingerprint.substr(0, 11)), 1) << text;
	EXPECT_EQ(Contains(text, "nothing on this computer vouches for"), "");
	EXPECT_EQ(text.find("PinnedKey"), std::string::npos) << text;
	EXPECT_EQ(text.find("CAFile"), std::string::npos) << text;
	EXPECT_EQ(AlertButtons(window.Id()), (std::vector<std::string>{"Trust This Key", "Cancel"}));
	window.Answer(1);
	EXPECT_EQ(read_file(path), before);
	EXPECT_TRUE(server.Received().empty());

	window.Press(&MailSettingsWindow::Test_Ctl);
	text = window.WaitAlert();
	EXPECT_EQ(Contains(text, FingerprintLines(fingerprint)), "");
	window.Answer(0);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return read_file(path).find("PinnedKey=") != std::string::npos; },
		"a PinnedKey in the file"));
	EXPECT_EQ(Contains(read_file(path), "PinnedKey=" + certs.pin + "\n"), "");
	EXPECT_EQ(Mode(path), 0600);
	EXPECT_TRUE(server.Received().empty());

	window.Press(&MailSettingsWindow::Test_Ctl);
	EXPECT_EQ(Contains(window.WaitAlert(), "on its way"), "");
	window.Answer(0);
	EXPECT_EQ(server.Received().size(), 1u);

	// The pin belongs to that server: another one starts without it.
	window.Type(&MailSettingsWindow::Server_Ctl, "127.0.0.1:" + std::to_string(unused_port()));
	window.Press(&MailSettingsWindow::Save_Ctl);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return read_file(path).find("PinnedKey=") == std::string::npos; },
		"no PinnedKey in the file"))
		<< read_file(path);
}

TEST(MailSettingsWindow, ATestMailIsSentOffTheWindowsThreadAndItsFailureIsLogged)
{
	TempDir dir;
	PrivateState state(dir.Path());
	ServerOptions options;
	options.stall = true;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	const std::string path = dir.Path() + "/mail.conf";
	write_file(path, "[Mail]\nServer=" + server.Url() + "\nFrom=jane@example.org\nTimeout=3\n", 0600);
	SettingsWindow window(path);
	const uint32 status = window.View(&MailSettingsWindow::Status_Ctl);
	window.Press(&MailSettingsWindow::Test_Ctl);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return WidgetText(status) == "Sending a test mail..."; },
		"the status to say it is sending"));
	// The server never answers; the window does: it takes the typing at once and
	// shows that it is sending, with nothing to press that would start another.
	EXPECT_TRUE(TypeText(window.View(&MailSettingsWindow::Name_Ctl), "J"));
	EXPECT_TRUE(EventuallyOnDisplay([&] { return window.Text(&MailSettingsWindow::Name_Ctl) == "J"; },
		"the typed name during the send"));
	window.Locked([](MailSettingsWindow* w) {
		EXPECT_FALSE(w->Test_Ctl->IsEnabled());
		EXPECT_FALSE(w->Save_Ctl->IsEnabled());
		return 0;
	});
	EXPECT_FALSE(HasAlert(window.Id()));
	const std::string reason = "sending to " + server.Url() + " took longer than 3 s";
	EXPECT_EQ(Contains(window.WaitAlert(), "The test mail was not sent"), "");
	window.Answer(0);
	window.Locked([](MailSettingsWindow* w) {
		EXPECT_TRUE(w->Test_Ctl->IsEnabled());
		EXPECT_TRUE(w->Save_Ctl->IsEnabled());
		return 0;
	});
	// As the composer's failures, it is in the mail log and shown as the last one.
	EXPECT_EQ(Contains(state.Log(), "vexomat: mail: test mail not sent: " + reason), "");
	EXPECT_EQ(Contains(WidgetText(window.View(&MailSettingsWindow::Failure_Ctl)), reason), "");
	EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::FailureTime_Ctl)).rfind(
		"Last failed send: ", 0), 0u);
}

TEST(MailSettingsWindow, TheComposersLastFailureIsShownAndItsKeyTrustedThere)
{
	TempDir dir;
	PrivateState state(dir.Path());
	ScopedEnv env;
	env.Set("XDG_CONFIG_HOME", dir.Path());
	const TestCertificates certs = make_test_certificates(dir.Path());
	const std::string fingerprint = Fingerprint(certs.certFile, dir.Path());
	ServerOptions options;
	options.tlsCert = certs.certFile;
	options.tlsKey = certs.keyFile;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	const std::string path = MailSettingsFile::DefaultPath();
	ASSERT_EQ(path, dir.Path() + "/vexomat/mail.conf");
	run_shell("mkdir -p '" + dir.Path() + "/vexomat'");
	write_file(path, "[Mail]\nServer=" + server.Url() + "\nFrom=jane@example.org\n", 0600);
	// The composer's send fails; nothing is on record before it.
	LastMailFailure failure;
	EXPECT_FALSE(ReadLastMailFailure(&failure));
	ASSERT_NE(send_simple(), B_OK);
	ASSERT_TRUE(ReadLastMailFailure(&failure));
	EXPECT_EQ(Mode(LastMailFailurePath()), 0600);
	EXPECT_EQ(failure.server, server.Url());
	EXPECT_EQ(failure.fingerprint, fingerprint);
	EXPECT_EQ(failure.pinnedKey, certs.pin);

	SettingsWindow window(path);
	const uint32 shown = window.View(&MailSettingsWindow::Failure_Ctl);
	EXPECT_EQ(WidgetText(shown), failure.reason);
	EXPECT_EQ(AccessibleName(shown), "Last failure");
	EXPECT_TRUE(IsWidgetVisible(shown));
	EXPECT_TRUE(IsWidgetVisible(window.View(&MailSettingsWindow::Trust_Ctl)));

	// Trusted only for the server that showed it: another one in the field is refused.
	const int other = unused_port();
	window.Type(&MailSettingsWindow::Server_Ctl, "127.0.0.1:" + std::to_string(other));
	window.Press(&MailSettingsWindow::Trust_Ctl);
	EXPECT_EQ(Contains(window.WaitAlert(), "choose that server again"), "");
	window.Answer(0);
	EXPECT_EQ(read_file(path).find("PinnedKey"), std::string::npos);

	window.Type(&MailSettingsWindow::Server_Ctl, server.Url().substr(7));
	window.Press(&MailSettingsWindow::Trust_Ctl);
	const std::string text = window.WaitAlert();
	EXPECT_EQ(Contains(text, "The last send failed."), "");
	EXPECT_EQ(Count(text, FingerprintLines(fingerprint)), 1) << text;
	EXPECT_EQ(AlertButtons(window.Id()), (std::vector<std::string>{"Trust This Key", "Cancel"}));
	window.Answer(0);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return read_file(path).find("PinnedKey=") != std::string::npos; },
		"a PinnedKey in the file"));
	EXPECT_EQ(Contains(read_file(path), "PinnedKey=" + certs.pin + "\n"), "");

	// The composer's next send goes through, and no failure stays on record.
	EXPECT_EQ(send_simple(), B_OK);
	EXPECT_EQ(server.Received().size(), 1u);
	EXPECT_FALSE(ReadLastMailFailure(&failure));
	window.Press(&MailSettingsWindow::Test_Ctl);
	EXPECT_EQ(Contains(window.WaitAlert(), "on its way"), "");
	window.Answer(0);
	EXPECT_TRUE(EventuallyOnDisplay([&] { return !IsWidgetVisible(shown); },
		"the Trust This Key button hidden"));
	EXPECT_EQ(WidgetText(shown), "");
	EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::FailureTime_Ctl)),
		"No failed send is on record.");
	EXPECT_FALSE(IsWidgetVisible(window.View(&MailSettingsWindow::Trust_Ctl)));
}

TEST(MailSettingsWindow, TheServersWordsReachEveryPlaceAsOneCleanLine)
{
	TempDir dir;
	PrivateState state(dir.Path());
	ScopedEnv env;
	env.Set("XDG_CONFIG_HOME", dir.Path());
	ServerOptions options;
	options.answerRcpt = "550 5.7.1 refused";
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	run_shell("mkdir -p '" + dir.Path() + "/vexomat'");
	write_file(MailSettingsFile::DefaultPath(), "[Mail]\nServer=" + server.Url()
		+ "\nFrom=jane@example.org\n", 0600);
	using namespace std::string_literals;
	const std::string fffd = "\xEF\xBF\xBD";
	const struct {
		const char* name;
		std::string answer;	// as the server sends it, CRLF between lines
		std::string said;	// what the reason gives after "the server said: "
	} cases[] = {
		{"one line", "550 5.7.1 <someone@example.invalid>: Relay access denied",
			"550 5.7.1 <someone@example.invalid>: Relay access denied"},
		{"several lines", "552-5.2.2 Mailbox full.\r\n552-5.2.2 Ask them to\r\n552 5.2.2 clean up.",
			"552 5.2.2 Mailbox full. 5.2.2 Ask them to 5.2.2 clean up."},
		{"terminal controls", "554 5.7.1 \x1B[31mBlocked\x1B[0m\x07 by\0 list\x7F \xC2\x9B" "2J"s,
			"554 5.7.1 " + fffd + "[31mBlocked" + fffd + "[0m" + fffd + " by" + fffd + " list"
			+ fffd + " " + fffd + "2J"},
		{"invalid UTF-8", "550 5.1.1 caf\xE9 \xC3\x28 na\xC3\xAFve \xED\xA0\x80 \xF0\x9F\x98",
			"550 5.1.1 caf" + fffd + " " + fffd + "( na\xC3\xAFve " + fffd + fffd + fffd + " "
			+ fffd + fffd + fffd},
		{"markup", "550 5.7.1 <b>No</b> &amp; <a href=\"https://example.org/?a=1&b=2\">why</a> 'x'",
			"550 5.7.1 <b>No</b> &amp; <a href=\"https://example.org/?a=1&b=2\">why</a> 'x'"},
	};
	for (const bool markup : {false, true}) {
		SCOPED_TRACE(markup ? "a notification service that takes markup" : "one that does not");
		const NotificationService notices(dir.Path(), markup);
		ASSERT_TRUE(notices.Ready());
		std::size_t posted = 0;
		for (const auto& c : cases) {
			SCOPED_TRACE(c.name);
			server.AnswerRcptWith(c.answer);
			// As the composer's program posts them (a settings window does not).
			SetFailureNotices(true);
			testing::internal::CaptureStderr();
			EXPECT_NE(send_simple(), B_OK);
			const std::string said = testing::internal::GetCapturedStderr();
			// The kit's words first, then the server's.
			const std::string line = "sending to " + server.Url() + " failed: RCPT failed: "
				+ c.answer.substr(0, 3) + "; the server said: " + c.said;
			EXPECT_EQ(said, "vexomat: mail: " + line + "\n");
			EXPECT_TRUE(IsCleanLine(line));
			// The log's last line is a time stamp, a blank and that very line.
			const std::string log = state.Log();
			ASSERT_GT(log.size(), said.size());
			EXPECT_EQ(log.substr(log.size() - said.size() - 1), " " + said);
			LastMailFailure failure;
			ASSERT_TRUE(ReadLastMailFailure(&failure));
			EXPECT_EQ(failure.reason, line);
			posted++;
			ASSERT_TRUE(vexomat::testing::Eventually([&] {
				return notices.Shown().size() == posted;
			}, "the notification"));
			EXPECT_EQ(notices.Shown().back(), line);
			SettingsWindow window(MailSettingsFile::DefaultPath());
			EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Failure_Ctl)), line);
		}
	}
}

TEST(MailSettingsWindow, ALastFailureFileThatIsNoPlainFileOfItsSizeIsNoFailure)
{
	const struct {
		const char* what;
		const char* make;	// a shell command making $F
	} cases[] = {
		{"a FIFO", "mkfifo \"$F\""},
		{"a link to /dev/zero", "ln -s /dev/zero \"$F\""},
		{"a folder", "mkdir \"$F\""},
		{"1 MiB of one line", "head -c 1048576 /dev/zero | tr '\\0' x > \"$F\""},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.what);
		TempDir dir;
		PrivateState state(dir.Path());
		const std::string path = LastMailFailurePath();
		std::string command = "mkdir -p \"$(dirname '" + path + "')\" && F='";
		command += path;
		command += "' && ";
		command += row.make;
		ASSERT_EQ(run_shell(command), 0);
		LastMailFailure failure;
		EXPECT_FALSE(ReadLastMailFailure(&failure));
		SettingsWindow window(dir.Path() + "/mail.conf");
		EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::FailureTime_Ctl)),
			"No failed send is on record.");
		EXPECT_FALSE(IsWidgetVisible(window.View(&MailSettingsWindow::Failure_Ctl)));
	}
}

TEST(MailSettingsWindow, AGreyedOutFieldGreysOutWithItsLabel)
{
	TempDir dir;
	SettingsWindow window(dir.Path() + "/mail.conf");
	// The middle of the field, right of the label: white while it takes text.
	const auto fieldGround = [&] {
		int width = 0, height = 0;
		const std::vector<uint32> pixels = GrabView(window.View(&MailSettingsWindow::Server_Ctl),
			&width, &height);
		return pixels.empty() ? 0u : pixels[std::size_t(height / 2) * std::size_t(width)
			+ std::size_t(width) - 20];
	};
	window.ChooseMethod("SMTP with STARTTLS");
	EXPECT_TRUE(EventuallyOnDisplay([&] { return fieldGround() == 0xFFFFFFu; },
		"a white field")) << std::hex << fieldGround();
	window.ChooseMethod("This machine's sendmail");
	EXPECT_TRUE(EventuallyOnDisplay([&] { return fieldGround() != 0xFFFFFFu && fieldGround() != 0u; },
		"a greyed field"))
		<< std::hex << fieldGround();
}

TEST(MailSettingsWindow, ClosingAsksToSaveWhatWasChanged)
{
	TempDir dir;
	const std::string path = dir.Path() + "/mail.conf";
	write_file(path, "[Mail]\nFrom=jane@example.org\n", 0600);
	const std::string before = read_file(path);
	SettingsWindow window(path);
	window.Type(&MailSettingsWindow::Name_Ctl, "Jane");
	// The close box, Ctrl+W and Ctrl+Q ask alike; Enter and Escape answer Cancel,
	// and the window stays as it was.
	const struct {
		const char* way;
		std::function<bool()> close;
		Key answer;
	} ways[] = {
		{"the close box", [&] { return CloseBox(window.Id()); }, Key::Enter},
		{"Ctrl+W", [&] { return PressKey(window.Id(), Key::W, kControl); }, Key::Escape},
		{"Ctrl+Q", [&] { return PressKey(window.Id(), Key::Q, kControl); }, Key::Enter},
	};
	for (const auto& [way, close, answer] : ways) {
		ASSERT_TRUE(close()) << way;
		EXPECT_EQ(Contains(window.WaitAlert(), "Save the changed settings"), "") << way;
		EXPECT_EQ(AlertButtons(window.Id()),
			(std::vector<std::string>{"Don't Save", "Save", "Cancel"})) << way;
		ASSERT_TRUE(PressAlertKey(window.Id(), answer)) << way;
		ASSERT_TRUE(EventuallyOnDisplay([&] { return !HasAlert(window.Id()); },
			"the alert to go")) << way;
		EXPECT_TRUE(IsOnScreen(window.Id())) << way;
		EXPECT_EQ(window.Text(&MailSettingsWindow::Name_Ctl), "Jane") << way;
		EXPECT_EQ(read_file(path), before) << way;
	}

	// Save writes the change, and the window closes.
	const auto port = window.Port();
	ASSERT_TRUE(CloseBox(window.Id()));
	EXPECT_NE(window.WaitAlert(), "");
	window.Closed();
	ASSERT_TRUE(ClickAlertButton(window.Id(), 1));
	EXPECT_TRUE(EventuallyOnDisplay([&] { return port->IsGone(); },
		"the window to quit", std::chrono::seconds(60)));
	EXPECT_EQ(Contains(read_file(path), "From=Jane <jane@example.org>\n"), "");

	// Nothing changed: no question.
	SettingsWindow again(path);
	const auto againPort = again.Port();
	again.Closed();
	ASSERT_TRUE(CloseBox(again.Id()));
	EXPECT_TRUE(EventuallyOnDisplay([&] { return againPort->IsGone(); },
		"the second window to quit", std::chrono::seconds(60)));
}
