// The settings window as a person meets it, in-process on Qt's offscreen platform
// and driven through the display's own input path: the file's account in the
// fields and its problems in an alert, Save (the file, its mode, the keys the
// window does not show, the password only in the keyring), and Send Test Mail to
// real SMTP servers on loopback, with the whole reason of a failure, an untrusted
// certificate's fingerprint and the trust that follows, and a send that does not
// stop the display. Runs in a D-Bus session with a keyring of its own
// (keyring_session.sh).
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <AlertTestInput.h>
#include <Button.h>
#include <LooperPort.h>
#include <MailKeyring.h>
#include <MailSettings.h>
#include <MenuField.h>
#include <StringView.h>
#include <TestInput.h>
#include <TextControl.h>

#include "MailSettingsWindow.h"
#include "MailTestSupport.h"

using namespace display::testing;

namespace {

// A settings window on screen for the file at path; gone at the end of the test.
class SettingsWindow {
public:
	explicit SettingsWindow(const std::string& path) : fWindow(new MailSettingsWindow(path))
	{
		fWindow->Show();
		fId = fWindow->DisplayId();
		EXPECT_TRUE(WaitFor([this] { return IsOnScreen(fId); }));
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
		const bool server = label != "This machine's sendmail";
		ASSERT_TRUE(WaitFor([&] {
			return Locked([](MailSettingsWindow* w) { return w->Server_Ctl->IsEnabled(); })
				== server;
		}));
	}

	// The text of the alert that comes up; empty when none does.
	std::string WaitAlert()
	{
		if (!WaitFor([this] { return HasAlert(fId); }, std::chrono::seconds(60)))
			return {};
		return AlertText(fId);
	}
	void Answer(int button)
	{
		ASSERT_TRUE(ClickAlertButton(fId, button));
		ASSERT_TRUE(WaitFor([this] { return !HasAlert(fId); }));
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
		{"", "", "", "This machine's sendmail", "", false},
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
				"This machine's sendmail"}));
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
	EXPECT_TRUE(WaitFor([&] { return read_file(path).find("Server=") != std::string::npos; }));
	EXPECT_FALSE(HasAlert(window.Id())) << AlertText(window.Id());
	EXPECT_EQ(Mode(path), 0600);
	const std::string file = read_file(path);
	for (const char* line : {"Server=smtps://Mail.Example.org:465\n",
			"From=\"Doe, Jane\" <jane@example.org>\n", "User=jane\n", "Timeout=12\n",
			"Sendmail=/usr/sbin/sendmail\n", "[Other]\nKey=1\n", "# mine\n"})
		EXPECT_EQ(Contains(file, line), "");
	const uint32 status = window.View(&MailSettingsWindow::Status_Ctl);
	EXPECT_TRUE(WaitFor([&] { return WidgetText(status).rfind("Saved", 0) == 0; }))
		<< WidgetText(status);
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
	ASSERT_TRUE(mail_keyring_clear(mail_server_key(serverUrl), "jane", &why)) << why;

	SettingsWindow window(path);
	window.ChooseMethod("SMTP with STARTTLS");
	window.Type(&MailSettingsWindow::Address_Ctl, "jane@example.org");
	window.Type(&MailSettingsWindow::Server_Ctl, serverUrl.substr(7));
	window.Type(&MailSettingsWindow::User_Ctl, "jane");
	window.Type(&MailSettingsWindow::Password_Ctl, password);
	const uint32 field = window.View(&MailSettingsWindow::Password_Ctl);
	// The screen shows one mask character for each typed one, the window has the text.
	EXPECT_TRUE(WaitFor([&] { return window.Text(&MailSettingsWindow::Password_Ctl) == password; }));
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
	EXPECT_FALSE(mail_keyring_lookup(mail_server_key(serverUrl), "jane", &stored, &why));
	EXPECT_EQ(window.Text(&MailSettingsWindow::Password_Ctl), password);

	// With one, Save puts it there and the window forgets it; a test mail logs in
	// with the keyring's password.
	window.Press(&MailSettingsWindow::Save_Ctl);
	EXPECT_TRUE(WaitFor([&] { return window.Text(&MailSettingsWindow::Password_Ctl).empty(); }));
	EXPECT_FALSE(HasAlert(window.Id())) << AlertText(window.Id());
	ASSERT_TRUE(mail_keyring_lookup(mail_server_key(serverUrl), "jane", &stored, &why)) << why;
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
	mail_keyring_clear(mail_server_key(serverUrl), "jane", &why);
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
	// Cancel trusts nothing and writes nothing.
	window.Press(&MailSettingsWindow::Test_Ctl);
	std::string text = window.WaitAlert();
	EXPECT_EQ(Contains(text, fingerprint), "");
	EXPECT_EQ(AlertButtons(window.Id()), (std::vector<std::string>{"Trust This Key", "Cancel"}));
	window.Answer(1);
	EXPECT_EQ(read_file(path), before);
	EXPECT_TRUE(server.Received().empty());

	window.Press(&MailSettingsWindow::Test_Ctl);
	text = window.WaitAlert();
	EXPECT_EQ(Contains(text, fingerprint), "");
	window.Answer(0);
	EXPECT_TRUE(WaitFor([&] { return read_file(path).find("PinnedKey=") != std::string::npos; }));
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
	EXPECT_TRUE(WaitFor([&] { return read_file(path).find("PinnedKey=") == std::string::npos; }))
		<< read_file(path);
}

TEST(MailSettingsWindow, TheDisplayGoesOnWhileATestMailIsSent)
{
	TempDir dir;
	ServerOptions options;
	options.stall = true;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	const std::string path = dir.Path() + "/mail.conf";
	write_file(path, "[Mail]\nServer=" + server.Url() + "\nFrom=jane@example.org\nTimeout=3\n", 0600);
	SettingsWindow window(path);
	const uint32 status = window.View(&MailSettingsWindow::Status_Ctl);
	window.Press(&MailSettingsWindow::Test_Ctl);
	EXPECT_TRUE(WaitFor([&] { return WidgetText(status) == "Sending a test mail..."; }));
	// The server never answers; the screen still does, and typing waits for the window.
	EXPECT_TRUE(TypeText(window.View(&MailSettingsWindow::Name_Ctl), "J"));
	EXPECT_EQ(WidgetText(window.View(&MailSettingsWindow::Name_Ctl)), "J");
	EXPECT_EQ(Contains(window.WaitAlert(), "The test mail was not sent"), "");
	window.Answer(0);
	EXPECT_TRUE(WaitFor([&] { return window.Text(&MailSettingsWindow::Name_Ctl) == "J"; }));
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
		ASSERT_TRUE(WaitFor([&] { return !HasAlert(window.Id()); })) << way;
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
	EXPECT_TRUE(WaitFor([&] { return port->IsGone(); }, std::chrono::seconds(60)));
	EXPECT_EQ(Contains(read_file(path), "From=Jane <jane@example.org>\n"), "");

	// Nothing changed: no question.
	SettingsWindow again(path);
	const auto againPort = again.Port();
	again.Closed();
	ASSERT_TRUE(CloseBox(again.Id()));
	EXPECT_TRUE(WaitFor([&] { return againPort->IsGone(); }, std::chrono::seconds(60)));
}
