// The mail account: the settings file read and written, the variables over it, bad
// values as reasons, trust in a STARTTLS server's certificate (a CA beside the
// system's, a pinned key) against a real server on loopback, ~/.netrc's
// permissions, the mail log, and the test mail a settings window sends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <MailMessage.h>
#include <MailReason.h>
#include <MailSettings.h>
#include <MailTest.h>

#include "MailTestSupport.h"

namespace {

// A reason on standard error: "vexomat: mail: ", the reason, the line break.
constexpr std::size_t kMaxReasonBytesShown = kMaxReasonBytes + 16;

const char* const kFakePem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

mode_t mode_of(const std::string& path)
{
	struct stat info{};
	if (stat(path.c_str(), &info) != 0)
		return 0;
	return info.st_mode & 07777;
}

bool contains(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}

class MailAccountTest : public testing::Test {
protected:
	void SetUp() override
	{
		use_private_home(fEnv, fHome.Path());
		for (const char* name : {"VEXOMAT_SMTP_URL", "VEXOMAT_MAIL_FROM", "VEXOMAT_SMTP_TIMEOUT",
				"VEXOMAT_SENDMAIL"})
			fEnv.Set(name, std::nullopt);
	}

	std::string Home() const { return fHome.Path(); }
	std::string ConfigPath() const { return fHome.Path() + "/.config/vexomat/mail.conf"; }

	void WriteConfig(const std::string& text)
	{
		std::filesystem::create_directories(fHome.Path() + "/.config/vexomat");
		write_file(ConfigPath(), text, 0600);
	}

	// Sends and returns what it said on standard error.
	std::string SendFailing()
	{
		testing::internal::CaptureStderr();
		const status_t sent = send_simple();
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_NE(sent, B_OK) << said;
		return said;
	}

	TempDir fHome;
	ScopedEnv fEnv;
};

}	// namespace

TEST_F(MailAccountTest, EveryKeyIsReadFromTheFileAndTheVariablesWin)
{
	write_file(Home() + "/ca.pem", kFakePem);
	const std::string pin = "sha256//" + std::string(43, 'A') + "=";
	WriteConfig("# my account\n[Mail]\nServer=smtp://Mail.Example.org:587\n"
		"From=Flamer <flamer@example.org>\nUser=flamer\nTimeout=42\n"
		"Sendmail=/usr/lib/sendmail\nCAFile=~/ca.pem\nPinnedKey=" + pin + "\n"
		"[Other]\nSomething=else\n");

	MailAccount account;
	std::vector<MailSettingError> errors;
	ASSERT_TRUE(MailSettingsFile::Load(ConfigPath(), &account, &errors))
		<< (errors.empty() ? "" : errors.front().what);
	EXPECT_EQ(account, (MailAccount{"smtp://Mail.Example.org:587",
		"Flamer <flamer@example.org>", "flamer", "42", "/usr/lib/sendmail", "~/ca.pem", pin}));

	MailSettings settings;
	std::string reason;
	ASSERT_TRUE(MailSettings::Resolve(&settings, &reason)) << reason;
	EXPECT_EQ(settings.smtpUrl, "smtp://Mail.Example.org:587");
	EXPECT_EQ(settings.from, "Flamer <flamer@example.org>");
	EXPECT_EQ(settings.credentials.user, "flamer");
	EXPECT_EQ(settings.timeout, 42);
	EXPECT_EQ(settings.sendmail, "/usr/lib/sendmail");
	EXPECT_EQ(settings.caFile, Home() + "/ca.pem");
	EXPECT_EQ(settings.pinnedKey, pin);
	EXPECT_EQ(MailServerKey(settings.smtpUrl), "smtp://mail.example.org:587");

	// Each variable wins over its key; a server named by the variable that is not
	// the file's does not get the file's login and trust.
	const struct {
		const char* variable;
		const char* value;
		std::string MailSettings::*field;
		const char* expected;
	} cases[] = {
		{"VEXOMAT_SMTP_URL", "smtps://other.example.org", &MailSettings::smtpUrl,
			"smtps://other.example.org"},
		{"VEXOMAT_MAIL_FROM", "me@example.net", &MailSettings::from, "me@example.net"},
		{"VEXOMAT_SENDMAIL", "/opt/sendmail", &MailSettings::sendmail, "/opt/sendmail"},
	};
	for (const auto& c : cases) {
		ScopedEnv env;
		env.Set(c.variable, c.value);
		ASSERT_TRUE(MailSettings::Resolve(&settings, &reason)) << reason;
		EXPECT_EQ(settings.*(c.field), c.expected) << c.variable;
	}
	{
		ScopedEnv env;
		env.Set("VEXOMAT_SMTP_TIMEOUT", "7");
		ASSERT_TRUE(MailSettings::Resolve(&settings, &reason)) << reason;
		EXPECT_EQ(settings.timeout, 7);
		env.Set("VEXOMAT_SMTP_URL", "smtps://other.example.org");
		ASSERT_TRUE(MailSettings::Resolve(&settings, &reason)) << reason;
		EXPECT_EQ(settings.credentials.user, "");
		EXPECT_EQ(settings.caFile, "");
		EXPECT_EQ(settings.pinnedKey, "");
		env.Set("VEXOMAT_SMTP_URL", "smtp://mail.example.org:587");	// the same server
		ASSERT_TRUE(MailSettings::Resolve(&settings, &reason)) << reason;
		EXPECT_EQ(settings.credentials.user, "flamer");
		EXPECT_EQ(settings.pinnedKey, pin);
	}

	// XDG_CONFIG_HOME moves the file.
	fEnv.Set("XDG_CONFIG_HOME", Home() + "/elsewhere");
	EXPECT_EQ(MailSettingsFile::DefaultPath(), Home() + "/elsewhere/vexomat/mail.conf");
	ASSERT_TRUE(MailSettings::Resolve(&settings, &reason)) << reason;
	EXPECT_EQ(settings.smtpUrl, "");
	EXPECT_EQ(settings.sendmail, "/usr/sbin/sendmail");
	EXPECT_EQ(settings.timeout, MailSettings::kDefaultTimeout);
}

TEST_F(MailAccountTest, ABadValueFailsTheSendWithAReasonNamingFileKeyAndFault)
{
	SmtpServer server;
	ASSERT_TRUE(server.Running());
	const std::string good = "[Mail]\nServer=" + server.Url() + "\nFrom=me@example.org\n";
	// A good [Mail] group with the case's lines, which replace the good key they set.
	auto with = [&](const std::string& lines) {
		std::string text = "[Mail]\n";
		if (lines.rfind("Server=", 0) != 0)
			text += "Server=" + server.Url() + "\n";
		if (lines.rfind("From=", 0) != 0)
			text += "From=me@example.org\n";
		return text + lines;
	};
	write_file(Home() + "/not-pem.txt", "just text\n");
	const struct {
		std::string lines;	// in a good [Mail] group
		const char* key;	// the key the reason names; "" for the file itself
		const char* fault;
	} cases[] = {
		{"Timeout=abc\n", "Timeout", "\"abc\" is not a whole number of seconds from 1 to 86400"},
		{"Timeout=0\n", "Timeout", "is not a whole number of seconds"},
		{"Timeout=2.5\n", "Timeout", "is not a whole number of seconds"},
		{"Server=http://127.0.0.1:25\n", "Server", "must start with smtp:// (STARTTLS) or smtps://"},
		{"Server=smtp://flamer:s3cr3t-pw@127.0.0.1:25\n", "Server",
			"must not hold a user name or password"},
		{"Server=smtp://\n", "Server", "names no host"},
		{"From=nobody\n", "From", "is not an address"},
		{"Sendmail=sendmail\n", "Sendmail", "\"sendmail\" is not an absolute path"},
		{"CAFile=/no/such/ca.pem\n", "CAFile", "cannot be read"},
		{"CAFile=" + Home() + "/not-pem.txt\n", "CAFile", "holds no PEM certificate"},
		{"PinnedKey=abc\n", "PinnedKey", "must be sha256// followed by the base64"},
		{"PinnedKey=sha1//AAAAAAAAAAAAAAAAAAAAAAAAAAA=\n", "PinnedKey", "must be sha256//"},
		{"Password=s3cr3t-pw\n", "Password", "a password is never kept in this file"},
		{"Sever=smtp://127.0.0.1:25\n", "Sever", "is not a key of its own (the keys are Server,"},
		{"User=caf\xE9\n", "User", "cannot be read: its value is not UTF-8; write it in UTF-8"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.lines);
		WriteConfig(with(c.lines));
		MailAccount account;
		std::vector<MailSettingError> errors;
		EXPECT_FALSE(MailSettingsFile::Load(ConfigPath(), &account, &errors));
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_EQ(errors[0].key, c.key);
		EXPECT_TRUE(contains(errors[0].what, c.fault)) << errors[0].what;

		const std::string said = SendFailing();
		const std::string where = std::string(c.key).empty() ? ConfigPath() + ": "
			: ConfigPath() + ": " + (c.key == std::string("Password") || c.key == std::string("Sever")
				? "[Mail] \"" + std::string(c.key) + "\"" : std::string(c.key));
		EXPECT_TRUE(contains(said, where)) << said;
		EXPECT_TRUE(contains(said, c.fault)) << said;
		EXPECT_FALSE(contains(said, "s3cr3t-pw")) << said;
		EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
	}
	// A sender that passes the file's check but is no single address fails at send.
	WriteConfig("[Mail]\nServer=" + server.Url() + "\nFrom=a@example.org, b@example.org\n");
	EXPECT_TRUE(contains(SendFailing(), ConfigPath() + ": From is not one valid address"));
	// And a bad variable is not replaced by the default either.
	WriteConfig(good);
	fEnv.Set("VEXOMAT_SMTP_TIMEOUT", "soon");
	EXPECT_TRUE(contains(SendFailing(),
		"VEXOMAT_SMTP_TIMEOUT \"soon\" is not a whole number of seconds"));
	EXPECT_TRUE(server.Received().empty());

	fEnv.Set("VEXOMAT_SMTP_TIMEOUT", std::nullopt);
	EXPECT_EQ(send_simple(), B_OK);
	EXPECT_EQ(server.Received().size(), 1u);
}

TEST_F(MailAccountTest, SavingIsAtomicPrivateAndKeepsOnlyTheAccount)
{
	const std::string path = Home() + "/new/folder/mail.conf";
	const MailAccount account{"smtps://mail.example.org:465", "Flamer <flamer@example.org>",
		"flamer", "45", "", "", "sha256//" + std::string(43, 'B') + "="};
	std::vector<MailSettingError> errors;
	ASSERT_TRUE(MailSettingsFile::Save(path, account, &errors))
		<< (errors.empty() ? "" : errors.front().what);
	EXPECT_EQ(mode_of(path), 0600u);
	EXPECT_EQ(mode_of(Home() + "/new/folder"), 0700u);
	MailAccount loaded;
	ASSERT_TRUE(MailSettingsFile::Load(path, &loaded, &errors));
	EXPECT_EQ(loaded, account);
	EXPECT_FALSE(contains(read_file(path), "Sendmail")) << "empty keys are left out";

	// Over an existing file: other groups and their comments stay, [Mail] is the
	// account alone (no password someone typed in stays), and the file is replaced,
	// not rewritten in place: a reader never sees half of it.
	write_file(path, "# kept\n[Other]\nKey=value\n\n[Mail]\nServer=smtp://old:25\n"
		"Password=typed-in-pw\n", 0644);
	struct stat before{};
	stat(path.c_str(), &before);
	ASSERT_TRUE(MailSettingsFile::Save(path, account, &errors));
	struct stat after{};
	stat(path.c_str(), &after);
	EXPECT_NE(before.st_ino, after.st_ino);
	EXPECT_EQ(mode_of(path), 0600u);
	const std::string text = read_file(path);
	EXPECT_TRUE(contains(text, "# kept\n")) << text;
	EXPECT_TRUE(contains(text, "[Other]\nKey=value\n")) << text;
	EXPECT_FALSE(contains(text, "typed-in-pw")) << text;
	EXPECT_FALSE(contains(text, "smtp://old")) << text;
	ASSERT_TRUE(MailSettingsFile::Load(path, &loaded, &errors));
	EXPECT_EQ(loaded, account);
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(Home() + "/new/folder"))
		names.push_back(entry.path().filename().string());
	EXPECT_EQ(names, std::vector<std::string>{"mail.conf"}) << "no temporary file is left";

	// A bad account is refused per key and the file stays as it was.
	MailAccount bad = account;
	bad.timeout = "forever";
	bad.server = "imap://mail.example.org";
	errors.clear();
	EXPECT_FALSE(MailSettingsFile::Save(path, bad, &errors));
	ASSERT_EQ(errors.size(), 2u);
	EXPECT_EQ(errors[0].key, "Server");
	EXPECT_EQ(errors[1].key, "Timeout");
	EXPECT_EQ(read_file(path), text);
}

TEST_F(MailAccountTest, TheDefaultSenderIsTheLoginAtTheMailDomain)
{
	SmtpServer server;
	ASSERT_TRUE(server.Running());
	WriteConfig("[Mail]\nServer=" + server.Url() + "\n");
	const std::string mailname = Home() + "/mailname";
	write_file(mailname, "flames.example.org\n");
	fEnv.Set("VEXOMAT_MAILNAME_FILE", mailname);
	ASSERT_EQ(send_simple(), B_OK);
	const std::string login = getpwuid(geteuid())->pw_name;
	ASSERT_EQ(server.Received().size(), 1u);
	EXPECT_EQ(server.Received()[0].sender, login + "@flames.example.org");
}

namespace {

enum class Trust { CaFile, Nothing, OtherCa, RightPin, WrongPin };

struct TrustCase {
	Trust trust;
	bool delivered;
};

class MailTrustTest : public MailAccountTest, public testing::WithParamInterface<TrustCase> {
};

std::string trust_text(Trust trust)
{
	switch (trust) {
		case Trust::CaFile: return "CaFile";
		case Trust::Nothing: return "Nothing";
		case Trust::OtherCa: return "OtherCa";
		case Trust::RightPin: return "RightPin";
		case Trust::WrongPin: return "WrongPin";
	}
	return "";
}

std::string trust_name(const testing::TestParamInfo<TrustCase>& info)
{
	return trust_text(info.param.trust);
}

void PrintTo(const TrustCase& c, std::ostream* out)
{
	*out << trust_text(c.trust) << (c.delivered ? ": delivered" : ": refused");
}

// The server certificate's SHA-256 fingerprint as openssl gives it.
std::string openssl_fingerprint(const TestCertificates& certificates, const std::string& dir)
{
	run_shell("openssl x509 -in '" + certificates.certFile + "' -noout -fingerprint -sha256 > '"
		+ dir + "/fingerprint'");
	std::string text = read_file(dir + "/fingerprint");
	text = text.substr(text.find('=') + 1);
	while (!text.empty() && text.back() == '\n')
		text.pop_back();
	return text;
}

}	// namespace

TEST_P(MailTrustTest, AStartTlsServerIsTrustedOnlyAsTheAccountSays)
{
	const TestCertificates certificates = make_test_certificates(Home());
	ASSERT_FALSE(certificates.pin.empty()) << read_file(Home() + "/openssl.log");
	ServerOptions options;
	options.tlsCert = certificates.certFile;
	options.tlsKey = certificates.keyFile;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());

	std::string trust;
	switch (GetParam().trust) {
		case Trust::CaFile: trust = "CAFile=" + certificates.caFile + "\n"; break;
		case Trust::Nothing: break;
		case Trust::OtherCa: trust = "CAFile=" + certificates.otherCaFile + "\n"; break;
		case Trust::RightPin: trust = "PinnedKey=" + certificates.pin + "\n"; break;
		case Trust::WrongPin:
			trust = "PinnedKey=sha256//" + std::string(43, 'A') + "=\n";
			break;
	}
	WriteConfig("[Mail]\nServer=" + server.Url() + "\nFrom=me@example.org\n" + trust);

	if (GetParam().delivered) {
		ASSERT_EQ(send_simple(), B_OK);
		ASSERT_EQ(server.Received().size(), 1u);
		EXPECT_EQ(server.Received()[0].body, "Take that.\n");
		return;
	}
	const std::string said = SendFailing();
	EXPECT_TRUE(server.Received().empty());
	EXPECT_TRUE(contains(said, "sending to " + server.Url() + " failed")) << said;
	// Nothing trusts the certificate (or the pin is another key's): the reason shows
	// what to check and what to pin.
	EXPECT_TRUE(contains(said, openssl_fingerprint(certificates, Home()))) << said;
	EXPECT_TRUE(contains(said, "PinnedKey=" + certificates.pin)) << said;
}

INSTANTIATE_TEST_SUITE_P(Trusts, MailTrustTest, testing::Values(
	TrustCase{Trust::CaFile, true}, TrustCase{Trust::Nothing, false},
	TrustCase{Trust::OtherCa, false}, TrustCase{Trust::RightPin, true},
	TrustCase{Trust::WrongPin, false}), trust_name);

TEST_F(MailAccountTest, ACaOrAPinMakesTlsRequiredEvenOnLoopback)
{
	SmtpServer server;	// no STARTTLS
	ASSERT_TRUE(server.Running());
	const TestCertificates certificates = make_test_certificates(Home());
	ASSERT_FALSE(certificates.pin.empty());
	for (const std::string& trust : {"CAFile=" + certificates.caFile,
			"PinnedKey=" + certificates.pin}) {
		WriteConfig("[Mail]\nServer=" + server.Url() + "\nFrom=me@example.org\n" + trust + "\n");
		const std::string said = SendFailing();
		EXPECT_TRUE(contains(said, "STARTTLS")) << said;
	}
	EXPECT_TRUE(server.Received().empty());
}

TEST_F(MailAccountTest, ANetrcOthersCanReadIsNotUsedAndTheReasonSaysSo)
{
	ServerOptions options;
	options.auth = "flamer:n3trc-pw";
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	WriteConfig("[Mail]\nServer=" + server.Url() + "\nFrom=me@example.org\n");
	const std::string netrc = Home() + "/.netrc";
	write_file(netrc, "machine 127.0.0.1 login flamer password n3trc-pw\n", 0644);
	const std::string said = SendFailing();
	EXPECT_TRUE(contains(said, "~/.netrc was not used: group or others may read or change it "
		"(chmod 600 ~/.netrc)")) << said;
	EXPECT_FALSE(contains(said, "n3trc-pw")) << said;
	EXPECT_TRUE(server.Received().empty());

	// Without a Secret Service, a private ~/.netrc gives the login.
	chmod(netrc.c_str(), 0600);
	EXPECT_EQ(send_simple(), B_OK);
	EXPECT_EQ(server.Received().size(), 1u);
}

TEST_F(MailAccountTest, EveryFailureIsAlsoInThePrivateMailLog)
{
	// Refused the same way all three times: no test running beside this one can
	// start a server there in between.
	const RefusingPort refusing;
	ASSERT_NE(refusing.Number(), 0);
	WriteConfig("[Mail]\nServer=smtp://127.0.0.1:" + std::to_string(refusing.Number())
		+ "\nFrom=me@example.org\n");
	const std::string first = SendFailing();
	const std::string second = SendFailing();
	// How long curl took is no part of a reason: the same failure reads the same.
	EXPECT_EQ(first, second);
	EXPECT_TRUE(contains(first, "Failed to connect to 127.0.0.1 port "
		+ std::to_string(refusing.Number()) + ": ")) << first;
	const std::string log = Home() + "/.local/state/vexomat/mail.log";
	EXPECT_EQ(mode_of(log), 0600u);
	EXPECT_EQ(mode_of(Home() + "/.local/state/vexomat"), 0700u);
	const std::string text = read_file(log);
	ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
	// Each line is a time stamp and the very line standard error got.
	EXPECT_TRUE(contains(text, " " + first)) << text;
	EXPECT_EQ(text.substr(text.size() - second.size()), second);

	fEnv.Set("XDG_STATE_HOME", Home() + "/state");
	SendFailing();
	EXPECT_TRUE(contains(read_file(Home() + "/state/vexomat/mail.log"), first));
}

TEST_F(MailAccountTest, ATestMailBringsTheWholeReasonAndTheKeyToTrust)
{
	const TestCertificates certificates = make_test_certificates(Home());
	ASSERT_FALSE(certificates.pin.empty());
	ServerOptions options;
	options.tlsCert = certificates.certFile;
	options.tlsKey = certificates.keyFile;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	// The test mail uses the account it is given, not the file or the variables.
	WriteConfig("[Mail]\nTimeout=not a number\n");
	fEnv.Set("VEXOMAT_SMTP_URL", "smtp://127.0.0.1:" + std::to_string(unused_port()));

	MailAccount account;
	account.server = server.Url();
	account.from = "Flamer <flamer@example.org>";
	testing::internal::CaptureStderr();
	MailTestResult result = SendTestMail(account);
	// The window shows the reason; it is reported as the composer's are, too.
	const std::string reported = testing::internal::GetCapturedStderr();
	EXPECT_EQ(reported, "vexomat: mail: test mail not sent: " + result.reason + "\n");
	EXPECT_NE(result.status, B_OK);
	EXPECT_TRUE(result.untrustedCertificate);
	EXPECT_EQ(result.certificate.pinnedKey, certificates.pin);
	EXPECT_EQ(result.certificate.server, server.Url());
	EXPECT_EQ(result.certificate.fingerprint, openssl_fingerprint(certificates, Home()));
	EXPECT_TRUE(contains(result.reason, "sending to " + server.Url() + " failed: ")) << result.reason;
	EXPECT_TRUE(contains(result.reason, result.certificate.fingerprint)) << result.reason;
	EXPECT_TRUE(server.Received().empty());
	EXPECT_TRUE(contains(read_file(Home() + "/.local/state/vexomat/mail.log"), reported));

	// Trusting that key, the next test mail goes to the sender's own address.
	account.pinnedKey = result.certificate.pinnedKey;
	result = SendTestMail(account);
	ASSERT_EQ(result.status, B_OK) << result.reason;
	EXPECT_FALSE(result.untrustedCertificate);
	ASSERT_EQ(server.Received().size(), 1u);
	EXPECT_EQ(server.Received()[0].recipients, std::vector<std::string>{"flamer@example.org"});
	EXPECT_EQ(header_value(server.Received()[0].data, "Subject"), "Vexomat test mail");

	// A bad value is a reason for its key, before anything is sent.
	account.timeout = "-1";
	result = SendTestMail(account);
	EXPECT_EQ(result.status, B_BAD_VALUE);
	EXPECT_TRUE(contains(result.reason, "Timeout \"-1\" is not a whole number")) << result.reason;
}

TEST_F(MailAccountTest, ADuplicateGroupOrKeyIsABadValueNamingItsLine)
{
	const struct {
		const char* text;
		const char* key;
		const char* said;
	} cases[] = {
		{"[Mail]\nFrom=me@example.org\n# again\nFrom=you@example.org\n", "From",
			"line 4: From is set a second time in [Mail] (first on line 2)"},
		{"[Mail]\nFrom=me@example.org\n[Other]\nFrom=x\n[Mail]\nUser=jane\n", "",
			"line 5: a second [Mail] group (the first starts on line 1)"},
		{"[Mail]\n  Timeout = 10\nTimeout=20\n", "Timeout",
			"line 3: Timeout is set a second time in [Mail] (first on line 2)"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text);
		WriteConfig(c.text);
		MailAccount account;
		std::vector<MailSettingError> errors;
		EXPECT_FALSE(MailSettingsFile::Load(ConfigPath(), &account, &errors));
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_EQ(errors[0].key, c.key);
		EXPECT_EQ(errors[0].what, ConfigPath() + " " + c.said + "; keep one");
		EXPECT_TRUE(contains(SendFailing(), ConfigPath() + " " + c.said));
	}
	// Keys of other groups are not the account's: those may repeat.
	WriteConfig("[Other]\nKey=1\nKey=2\n[Mail]\nFrom=me@example.org\n");
	MailAccount account;
	std::vector<MailSettingError> errors;
	EXPECT_TRUE(MailSettingsFile::Load(ConfigPath(), &account, &errors))
		<< (errors.empty() ? "" : errors.front().what);
}

TEST_F(MailAccountTest, ALineTheFileCannotReadIsNamedWithHowToWriteItAndTheRestIsRead)
{
	const struct {
		const char* text;
		const char* said;	// after "PATH line N: "; empty: the file reads well
	} cases[] = {
		{"; my account\n[Mail]\n  ; the server\nFrom=me@example.org\n# end\n", ""},
		{"[Mail]\nFrom=me@example.org\nthis is no setting\n",
			"line 3: \"this is no setting\" is not a setting; write Key=value, a group as "
			"[Mail], or a comment that starts with # or ;"},
		{"[Mail]\nFrom=me@example.org\n=value\n", "line 3: \"=value\" is not a setting"},
		{"From=me@example.org\n[Mail]\n", "line 1: \"From=me@example.org\" comes before any "
			"group; settings go below the line [Mail]"},
		{"[Mail\n[Mail]\nFrom=me@example.org\n", "line 1: \"[Mail\" is not a group; write a group's "
			"name in brackets, alone on its line: [Mail]"},
		{"[Mail] the account\n[Mail]\nFrom=me@example.org\n", "line 1: \"[Mail] the account\" is not "
			"a group"},
		{"[Mail]\nFrom=me@example.org\nSer]ver=x\n", "line 3: \"Ser]ver=x\" has no key name "
			"before its \"=\""},
		{"[Mail]\nFrom=me@example.org\n\x1B[31m\n", "line 3: \"?[31m\" is not a setting"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text);
		WriteConfig(c.text);
		MailAccount account;
		std::vector<MailSettingError> errors;
		bool nothingRead = true;
		const bool read = MailSettingsFile::Load(ConfigPath(), &account, &errors, &nothingRead);
		EXPECT_FALSE(nothingRead);
		// The lines around it are read; no key of the broken one is made up.
		const bool fromIsWrong = std::string(c.text).rfind("From", 0) == 0;
		EXPECT_EQ(account.from, fromIsWrong ? "" : "me@example.org");
		if (*c.said == '\0') {
			EXPECT_TRUE(read) << (errors.empty() ? "" : errors.front().what);
			continue;
		}
		EXPECT_FALSE(read);
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_TRUE(errors[0].unread);
		EXPECT_EQ(errors[0].what.rfind(ConfigPath() + " " + c.said, 0), 0u) << errors[0].what;
		// A send fails with the same words; a save refuses and leaves the line as it is.
		EXPECT_TRUE(contains(SendFailing(), ConfigPath() + " " + c.said));
		errors.clear();
		EXPECT_FALSE(MailSettingsFile::Save(ConfigPath(), account, &errors));
		ASSERT_FALSE(errors.empty());
		EXPECT_TRUE(contains(errors[0].what, c.said)) << errors[0].what;
		EXPECT_EQ(read_file(ConfigPath()), c.text);
	}
	// ";" comments stay where they were when the file is saved.
	WriteConfig("; mine\n[Mail]\n; who\nFrom=me@example.org\n");
	MailAccount account;
	account.from = "you@example.org";
	std::vector<MailSettingError> errors;
	ASSERT_TRUE(MailSettingsFile::Save(ConfigPath(), account, &errors));
	EXPECT_EQ(read_file(ConfigPath()), "; mine\n[Mail]\n; who\nFrom=you@example.org\n");
	// Nothing of a file that is no plain file is read, and that is said.
	std::filesystem::remove(ConfigPath());
	ASSERT_EQ(mkfifo(ConfigPath().c_str(), 0600), 0);
	bool nothingRead = false;
	EXPECT_FALSE(MailSettingsFile::Load(ConfigPath(), &account, &errors, &nothingRead));
	EXPECT_TRUE(nothingRead);
}

TEST_F(MailAccountTest, SavingKeepsCommentsBesideTheirKeysAndRemovesStaleTemporaries)
{
	WriteConfig("# my mail\n[Mail]\n# the office server\nServer=smtp://old.example.org:25\n"
		"\n# who I am\nFrom=me@example.org\nPassword=typed-in-pw\n# the end of Mail\n\n"
		"# about Other\n[Other]\nKey=value\n");
	// What a save cut short by a kill leaves behind, and what is not its.
	const std::string folder = Home() + "/.config/vexomat";
	write_file(folder + "/mail.conf.saving-Ab3x9Q", std::string(100000, 't'), 0600);
	write_file(folder + "/mail.conf.backup", "mine\n", 0600);
	MailAccount account;
	account.server = "smtps://new.example.org:465";
	account.from = "me@example.org";
	account.user = "jane";
	account.timeout = "60";
	std::vector<MailSettingError> errors;
	ASSERT_TRUE(MailSettingsFile::Save(ConfigPath(), account, &errors))
		<< (errors.empty() ? "" : errors.front().what);
	EXPECT_EQ(read_file(ConfigPath()), "# my mail\n[Mail]\n# the office server\n"
		"Server=smtps://new.example.org:465\n\n# who I am\nFrom=me@example.org\nUser=jane\n"
		"Timeout=60\n# the end of Mail\n\n# about Other\n[Other]\nKey=value\n");
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"mail.conf", "mail.conf.backup"}));

	// A second [Mail] and a repeated key are saved away as one of each.
	WriteConfig("[Mail]\nFrom=a@example.org\nFrom=b@example.org\n[Mail]\n# later\nUser=x\n");
	account = MailAccount();
	account.from = "c@example.org";
	ASSERT_TRUE(MailSettingsFile::Save(ConfigPath(), account, &errors));
	EXPECT_EQ(read_file(ConfigPath()), "[Mail]\nFrom=c@example.org\n# later\n");
	ASSERT_TRUE(MailSettingsFile::Load(ConfigPath(), &account, &errors));
}

TEST_F(MailAccountTest, AFileOfTheAccountThatIsNoPlainFileOrTooLargeIsRefusedAtOnce)
{
	SmtpServer server;
	ASSERT_TRUE(server.Running());
	const std::string folder = Home() + "/.config/vexomat";
	std::filesystem::create_directories(folder);
	write_file(Home() + "/ca.pem", kFakePem);
	ASSERT_EQ(mkfifo((Home() + "/fifo").c_str(), 0600), 0);
	{
		const int fd = open((Home() + "/big.pem").c_str(), O_WRONLY | O_CREAT, 0600);
		ASSERT_EQ(ftruncate(fd, off_t(1) << 30), 0);
		close(fd);
	}
	const std::string good = "[Mail]\nServer=" + server.Url() + "\nFrom=me@example.org\n";
	const struct {
		const char* name;
		std::string conf;	// empty: mail.conf is the link below
		std::string link;	// what mail.conf links to
		std::string said;
	} cases[] = {
		{"mail.conf a FIFO", "", Home() + "/fifo", ConfigPath() + " is a FIFO, not a plain file"},
		{"mail.conf /dev/zero", "", "/dev/zero", ConfigPath() + " is a device, not a plain file"},
		{"mail.conf of 2 MiB", good + "# " + std::string(2 << 20, 'x') + "\n", "",
			ConfigPath() + " is larger than 1 MiB, the most it may be"},
		{"CAFile a FIFO", good + "CAFile=" + Home() + "/fifo\n", "",
			Home() + "/fifo is a FIFO, not a plain file"},
		{"CAFile /dev/zero", good + "CAFile=/dev/zero\n", "", "/dev/zero is a device"},
		{"CAFile of 1 GiB", good + "CAFile=" + Home() + "/big.pem\n", "",
			Home() + "/big.pem is larger than 4 MiB, the most it may be"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(ConfigPath());
		if (c.conf.empty())
			std::filesystem::create_symlink(c.link, ConfigPath());
		else
			WriteConfig(c.conf);
		const std::string said = SendFailing();
		EXPECT_TRUE(contains(said, c.said)) << said;
		EXPECT_LE(said.size(), kMaxReasonBytesShown);
	}
	EXPECT_EQ(server.Connections(), 0);
}

TEST_F(MailAccountTest, TheLoginForUserComesFromTheNetrcAndNoneFoundIsSaid)
{
	ServerOptions options;
	options.auth = "jane@example.org:n3trc-pw";
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	// As the README shows it: the file names the User, ~/.netrc holds the password.
	WriteConfig("[Mail]\nServer=" + server.Url() + "\nFrom=me@example.org\n"
		"User=jane@example.org\n");
	const std::string netrc = Home() + "/.netrc";
	const struct {
		const char* name;
		const char* text;
		bool delivered;
	} cases[] = {
		{"its machine and login", "machine 127.0.0.1 login jane@example.org password n3trc-pw\n",
			true},
		{"among others, quoted, after a macro",
			"# mine\nmachine other.example.org login jane@example.org password other-pw\n"
			"macdef init\nmachine 127.0.0.1 password macro-pw\n\n"
			"machine 127.0.0.1 login someone password someone-pw\n"
			"machine 127.0.0.1\n  login \"jane@example.org\"\n  password \"n3trc-pw\"\n", true},
		{"the default entry", "default login jane@example.org password n3trc-pw\n", true},
		{"another login only", "machine 127.0.0.1 login john password n3trc-pw\n", false},
		{"none", "", false},
	};
	std::size_t delivered = 0;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		write_file(netrc, c.text, 0600);
		testing::internal::CaptureStderr();
		const status_t sent = send_simple();
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(contains(said, "pw")) << said;
		if (c.delivered) {
			EXPECT_EQ(sent, B_OK) << said;
			EXPECT_EQ(server.Received().size(), ++delivered);
			continue;
		}
		EXPECT_NE(sent, B_OK);
		EXPECT_TRUE(contains(said, "the server asks for a password, and none was found for "
			"jane@example.org at " + server.Url() + ": set it in Vexomat Mail Settings (it goes "
			"in the keyring), or in ~/.netrc")) << said;
		EXPECT_FALSE(contains(said, "timed out")) << said;
	}
	// Without User, the machine's entry gives the login too.
	WriteConfig("[Mail]\nServer=" + server.Url() + "\nFrom=me@example.org\n");
	write_file(netrc, cases[0].text, 0600);
	EXPECT_EQ(send_simple(), B_OK);
	EXPECT_EQ(server.Received().size(), delivered + 1);
}

TEST_F(MailAccountTest, NoAccountAndNoSendmailSaySoAndWhereToSetOneUp)
{
	if (access(MailSettings::kDefaultSendmail, F_OK) == 0)
		GTEST_SKIP() << "this machine has " << MailSettings::kDefaultSendmail;
	fEnv.Set("VEXOMAT_MAIL_FROM", "me@example.org");
	const std::string said = SendFailing();
	EXPECT_TRUE(contains(said, "no mail account is set up")) << said;
	EXPECT_TRUE(contains(said, "Vexomat Mail Settings")) << said;
}
