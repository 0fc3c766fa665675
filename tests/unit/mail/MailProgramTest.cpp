// The hand-over to the person's own mail program, in-process and without a
// display: the mailto: link that BMailMessage::Send builds, through the real
// xdg-open, reaches a fake mail program registered for mailto: in private XDG
// folders (a .desktop file whose Exec records its argument); its decoded fields
// are the composer's. Also the one limit, and the reason when the desktop has
// neither a portal nor a mail program.
#include <gio/gio.h>
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <MailMessage.h>
#include <MailFailureReport.h>
#include <MailtoUrl.h>

#include "MailTestSupport.h"

namespace {

// One private desktop for the whole run: GIO reads its folders once per process.
struct Desktop {
	// Declared first because the initialisers below call dir.Path(). Members are destroyed in
	// reverse, so env puts the environment back before the folder is deleted.
	TempDir dir;
	std::string home = dir.Path() + "/home";
	std::string data = dir.Path() + "/data";
	std::string config = dir.Path() + "/config";
	std::string received = dir.Path() + "/received";
	ScopedEnv env;
};

Desktop* sDesktop = nullptr;

// The fake mail program: writes its one argument to received/url.PID.
void RegisterFakeMailProgram(const Desktop& desktop)
{
	std::filesystem::create_directories(desktop.data + "/applications");
	std::filesystem::create_directories(desktop.config);
	std::filesystem::create_directories(desktop.received);
	const std::string recorder = desktop.dir.Path() + "/fake-mail-program";
	// The recorder writes to a .part name and then renames it, so a link under its final name is
	// complete. $$ is the shell's process number and gives each launch its own file. printf '%s'
	// adds no newline and leaves backslashes and percent signs as they came.
	write_file(recorder, "#!/bin/sh\nprintf '%s' \"$1\" >\"" + desktop.received
		+ "/url.$$.part\" && mv \"" + desktop.received + "/url.$$.part\" \""
		+ desktop.received + "/url.$$\"\n", 0755);
	write_file(desktop.data + "/applications/fake-mail.desktop",
		"[Desktop Entry]\nType=Application\nName=Fake Mail\nExec=" + recorder + " %u\n"
		"MimeType=x-scheme-handler/mailto;\n");
	write_file(desktop.config + "/mimeapps.list",
		"[Default Applications]\nx-scheme-handler/mailto=fake-mail.desktop\n");
}

class MailProgramEnvironment : public ::testing::Environment {
public:
	void SetUp() override
	{
		g_mime_init();
		sDesktop = new Desktop;
		// This unsets XDG_DATA_HOME and XDG_CONFIG_HOME, so the two Set calls below must come
		// after it, or the fake program's registration would not be found.
		use_private_home(sDesktop->env, sDesktop->home);
		std::filesystem::create_directories(sDesktop->home);
		sDesktop->env.Set("XDG_DATA_HOME", sDesktop->data);
		sDesktop->env.Set("XDG_CONFIG_HOME", sDesktop->config);
		for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
				"GNOME_DESKTOP_SESSION_ID", "BROWSER", "VEXOMAT_SMTP_URL", "VEXOMAT_MAIL_FROM",
				"VEXOMAT_SMTP_TIMEOUT", "VEXOMAT_SENDMAIL"})
			sDesktop->env.Set(name, std::nullopt);
		// xdg-open asks the desktop's default only in a graphical session; nothing
		// here opens this display.
		sDesktop->env.Set("DISPLAY", ":65000");
		sDesktop->env.Set("WAYLAND_DISPLAY", std::nullopt);
		RegisterFakeMailProgram(*sDesktop);
	}
	void TearDown() override { delete sDesktop; }
};

// GoogleTest takes ownership of the environment object. Registering it from an initialiser gets it
// in place before main runs the tests.
const auto* const kEnvironment
	= ::testing::AddGlobalTestEnvironment(new MailProgramEnvironment);

// What a mail program reads from a link: To from the path, the rest from the query.
struct DecodedLink {
	std::vector<std::string> to, cc, bcc;
	std::string subject, body;
	bool strictlyEncoded = true;	// every byte outside the unreserved set as %XX
};

// Decodes the escapes in text and clears link->strictlyEncoded when a byte should have been
// escaped: "a%20b" keeps the flag, while "a b" and "a%2" clear it. Nothing sets the flag again, so
// one bad field marks the whole link.
std::string Unescaped(const std::string& text, DecodedLink* link)
{
	for (std::size_t i = 0; i < text.size(); i++) {
		const unsigned char c = text[i];
		const bool unreserved = g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
		if (!unreserved && !(c == '%' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1])
				&& g_ascii_isxdigit(text[i + 2])))
			link->strictlyEncoded = false;
	}
	// GLib returns null for a malformed escape or for %00. The placeholder then makes the field
	// comparison fail with a readable value.
	char* raw = g_uri_unescape_string(text.c_str(), nullptr);
	const std::string plain = raw != nullptr ? raw : "<not unescaped>";
	g_free(raw);
	return plain;
}

// Keeps empty parts: "a,,b" gives three parts, "a," gives "a" and "", and an empty text gives one
// empty part.
std::vector<std::string> Split(const std::string& text, char separator)
{
	std::vector<std::string> parts;
	std::size_t start = 0;
	while (start <= text.size()) {
		std::size_t end = text.find(separator, start);
		if (end == std::string::npos)
			end = text.size();
		parts.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	return parts;
}

DecodedLink Decode(const std::string& url)
{
	DecodedLink link;
	EXPECT_EQ(url.rfind("mailto:", 0), 0u) << url.substr(0, 80);
	// The minimum keeps substr from throwing when the link is shorter than "mailto:", since the
	// EXPECT above does not stop the function.
	const std::string rest = url.substr(std::min<std::size_t>(7, url.size()));
	const std::size_t question = rest.find('?');
	// Splits at literal commas before decoding, so a comma escaped as %2C stays inside its
	// address. An empty text must give no addresses, whereas Split alone would give one empty one.
	const auto list = [&](const std::string& text) {
		std::vector<std::string> addresses;
		if (!text.empty()) {
			for (const std::string& part : Split(text, ','))
				addresses.push_back(Unescaped(part, &link));
		}
		return addresses;
	};
	link.to = list(rest.substr(0, question));
	if (question == std::string::npos)
		return link;
	// Fields are also separated before decoding, so an ampersand typed into the subject, sent as
	// %26, cannot start a new field. A field that was not escaped properly shows up as an unknown
	// name below.
	for (const std::string& field : Split(rest.substr(question + 1), '&')) {
		const std::size_t equals = field.find('=');
		const std::string name = field.substr(0, equals);
		const std::string value = equals == std::string::npos ? "" : field.substr(equals + 1);
		if (name == "cc")
			link.cc = list(value);
		else if (name == "bcc")
			link.bcc = list(value);
		else if (name == "subject")
			link.subject = Unescaped(value, &link);
		else if (name == "body")
			link.body = Unescaped(value, &link);
		else
			ADD_FAILURE() << "a field of its own: " << name;
	}
	return link;
}

// Skips files the recorder is still writing. The folder is listed in no particular order, so
// callers should rely on the order only when there is a single link.
std::vector<std::string> ReceivedLinks()
{
	std::vector<std::string> links;
	for (const auto& entry : std::filesystem::directory_iterator(sDesktop->received)) {
		if (entry.path().extension() != ".part")
			links.push_back(read_file(entry.path()));
	}
	return links;
}

// The received folder is shared by the whole run, so a test that counts links must call this
// before it sends.
void ForgetReceived()
{
	for (const auto& entry : std::filesystem::directory_iterator(sDesktop->received))
		std::filesystem::remove(entry.path());
}

// An empty text means no mail.conf at all. Removing a file that is not there is no error, so this
// also works before the vexomat folder exists.
void WriteMailConf(const std::string& text)
{
	const std::string path = sDesktop->config + "/vexomat/mail.conf";
	if (text.empty()) {
		std::filesystem::remove(path);
		return;
	}
	std::filesystem::create_directories(sDesktop->config + "/vexomat");
	write_file(path, text, 0600);
}

// The log is not emptied between tests here, so a test that looks for its own message has to note
// the length first and search only what follows.
std::string LogText()
{
	const std::string path = MailLogPath();
	return std::filesystem::exists(path) ? read_file(path) : std::string();
}

// One message as typed, with what the link should decode to. The want lists hold bare addresses,
// without display names or group names.
struct HandOverCase {
	const char* name;
	std::string to, subject, cc, bcc, body;
	std::vector<std::string> wantTo, wantCc, wantBcc;
	std::string wantBody;	// the body with every line end CRLF
};

// GoogleTest finds this by argument type and prints the case's name in place of a dump of the
// struct's bytes.
void PrintTo(const HandOverCase& c, std::ostream* out)
{
	*out << c.name;
}

// Has no line break, so a wrap added on the way would show in the body. It must stay above kCases,
// which copies it during initialisation.
const std::string kLongLine(200, 'x');

// Several texts would still look plausible if encoding went wrong: "%0A" typed by the user must
// arrive as those three characters, not as a line feed, and "+" must not turn into a space.
const HandOverCase kCases[] = {
	{"plain", "jane@example.org", "Re: Your mail", "", "", "Hello,\nyou.\n",
		{"jane@example.org"}, {}, {}, "Hello,\r\nyou.\r\n"},
	{"unicode", "jörg@bücher.example", "Grüße — 火 🔥", "", "", "Ünïcödé ✓ 😀\n",
		{"jörg@bücher.example"}, {}, {}, "Ünïcödé ✓ 😀\r\n"},
	{"characters that mean something in a link", "a+b@example.org", "a&b=c?d#e%f+g h",
		"", "", "100% & more = +1 ?# %0A %25\n",
		{"a+b@example.org"}, {}, {}, "100% & more = +1 ?# %0A %25\r\n"},
	{"backslashes", "jane@example.org", "\\n\\t\\c", "", "", "C:\\new\\table \\c end\\\n",
		{"jane@example.org"}, {}, {}, "C:\\new\\table \\c end\\\r\n"},
	{"what looks like an option", "-n@example.org", "-n", "", "", "-n",
		{"-n@example.org"}, {}, {}, "-n"},
	{"tabs", "jane@example.org", "a\tb", "", "", "\tone\ttwo\t\n",
		{"jane@example.org"}, {}, {}, "\tone\ttwo\t\r\n"},
	{"line ends of every kind", "jane@example.org", "Re: Your mail", "", "",
		"one\r\ntwo\nthree\rfour\n\n", {"jane@example.org"}, {}, {},
		"one\r\ntwo\r\nthree\r\nfour\r\n\r\n"},
	{"display names", "Mr. Bozo <bozo@example.org>", "Re: Your mail",
		"\"Doe, Jane\" <jane@example.org>", "Boss (the real one) <boss@example.org>", "Hi\n",
		{"bozo@example.org"}, {"jane@example.org"}, {"boss@example.org"}, "Hi\r\n"},
	{"several addresses and a group", "a@example.org, B <b@example.org>", "Re: Your mail",
		"c@example.org,d@example.org", "friends: e@example.org, F <f@example.org>;",
		kLongLine, {"a@example.org", "b@example.org"}, {"c@example.org", "d@example.org"},
		{"e@example.org", "f@example.org"}, kLongLine},
};

class MailProgramHandOver : public ::testing::TestWithParam<HandOverCase> {
protected:
	void SetUp() override
	{
		ForgetReceived();
		WriteMailConf("");
	}
};

// With no account set up, the mail program the desktop has: the link it receives
// holds exactly the composer's fields.
TEST_P(MailProgramHandOver, TheMailProgramReceivesEveryFieldAsTyped)
{
	const HandOverCase& c = GetParam();
	BMailMessage message;
	fill_as_the_composer(message, c.to, c.subject, c.cc, c.bcc, c.body);
	ASSERT_EQ(message.Send(), B_OK) << LogText();
	// Read straight after Send without waiting, so the test also requires that the mail program
	// has stored the link by the time Send returns.
	const std::vector<std::string> links = ReceivedLinks();
	ASSERT_EQ(links.size(), 1u);
	const DecodedLink link = Decode(links[0]);
	EXPECT_TRUE(link.strictlyEncoded) << links[0];
	EXPECT_EQ(link.to, c.wantTo);
	EXPECT_EQ(link.cc, c.wantCc);
	EXPECT_EQ(link.bcc, c.wantBcc);
	EXPECT_EQ(link.subject, c.subject);
	EXPECT_EQ(link.body, c.wantBody);
	// The link reached the program byte for byte, as long as it was measured.
	const MailtoFields handed{c.wantTo, c.wantCc, c.wantBcc, c.subject, c.body};
	EXPECT_EQ(links[0], MailtoUrl(handed));
	EXPECT_EQ(MailtoUrlLength(handed), links[0].size());
}

INSTANTIATE_TEST_SUITE_P(Cases, MailProgramHandOver, ::testing::ValuesIn(kCases),
	[](const auto& test) {
		// GoogleTest accepts only letters, digits and underscores in these names, so "display
		// names" becomes "display_names". Two cases must not reduce to the same name.
		std::string name;
		for (const char c : std::string(test.param.name))
			name += g_ascii_isalnum(c) ? c : '_';
		return name;
	});

// A body of 'a's that makes the link exactly length bytes long.
std::string BodyForLinkOf(std::size_t length, const std::string& to, const std::string& subject)
{
	// Measures the link with a body of one 'a', which needs no escaping, so each further 'a' adds
	// exactly one byte. If that link has 80 bytes and length is 1000, the body gets 1000 - 80 + 1
	// = 921 letters. A length below the measured size less one would wrap around.
	MailtoFields fields;
	fields.to = {to};
	fields.subject = subject;
	fields.body = "a";
	return std::string(length - MailtoUrl(fields).size() + 1, 'a');
}

TEST(MailProgramLimit, ALinkOfTheLimitGoesAndOneByteMoreIsRefusedWhole)
{
	WriteMailConf("[Mail]\nSendBy=mail program\n");
	const struct {
		std::size_t length;
		status_t status;
	} cases[] = {{kMaxMailtoBytes, B_OK}, {kMaxMailtoBytes + 1, B_BAD_VALUE}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.length);
		ForgetReceived();
		const std::string body = BodyForLinkOf(c.length, "jane@example.org", "Re: Your mail");
		BMailMessage message;
		fill_as_the_composer(message, "jane@example.org", "Re: Your mail", "", "", body);
		// Marks the end of the log before the send, so the reason checked below can only come from
		// this message.
		const std::size_t logged = LogText().size();
		EXPECT_EQ(message.Send(), c.status);
		const std::vector<std::string> links = ReceivedLinks();
		if (c.status == B_OK) {
			ASSERT_EQ(links.size(), 1u);
			EXPECT_EQ(links[0].size(), c.length);
			EXPECT_EQ(Decode(links[0]).body, body);
			continue;
		}
		EXPECT_TRUE(links.empty());
		const std::string reason = LogText().substr(logged);
		// The limit is spelled out as 130000 in the expected text, so a change to kMaxMailtoBytes
		// needs a look here as well.
		EXPECT_NE(reason.find("too long to hand over (" + std::to_string(c.length)
			+ " bytes as a mailto: link, 130000 at most), so copy the text from the message "
			"body into your mail program yourself"), std::string::npos) << reason;
	}
}

// SendBy chooses the mail program over a server the file also names.
TEST(MailProgramChoice, SendByWinsOverTheServerOfTheFile)
{
	ForgetReceived();
	WriteMailConf("[Mail]\nServer=smtp://127.0.0.1:1\nSendBy=mail program\n");
	BMailMessage message;
	fill_as_the_composer(message, "jane@example.org", "Re: Your mail", "", "", "Hi\n");
	EXPECT_EQ(message.Send(), B_OK) << LogText();
	// A message sent through the server would leave nothing in the received folder, so the one
	// link shows which way was taken.
	EXPECT_EQ(ReceivedLinks().size(), 1u);
}

}	// namespace
