// The mail account: the settings file read and written, the variables over it, bad
// values as reasons, trust in a STARTTLS server's certificate (a CA beside the
// system's, a pinned key) against a real server on loopback, ~/.netrc's
// permissions, the mail log, and the test mail a settings window sends.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <MailMessage.h>
#include <MailSettings.h>
#include <MailTest.h>

#include "MailTestSupport.h"

namespace {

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
	EXPECT_EQ(mail_server_key(settings.smtpUrl), "smtp://mail.example.org:587");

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
	write_file(Home() + "/not-pem.txt", "just text\n");
	const struct {
		std::string lines;	// added to a good [Mail] group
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
		{"this line is not a key file\n", "", "cannot be read"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.lines);
		WriteConfig(good + c.lines);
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
	MailTestResult result = send_test_mail(account);
	// The window shows the reason; it is reported as the composer's are, too.
	const std::string reported = testing::internal::GetCapturedStderr();
	EXPECT_EQ(reported, "vexomat: mail: test mail not sent: " + result.reason + "\n");
	EXPECT_NE(result.status, B_OK);
	EXPECT_TRUE(result.untrustedCertificate);
	EXPECT_EQ(result.pin, certificates.pin);
	EXPECT_EQ(result.fingerprint, openssl_fingerprint(certificates, Home()));
	EXPECT_TRUE(contains(result.reason, "sending to " + server.Url() + " failed: ")) << result.reason;
	EXPECT_TRUE(contains(result.reason, result.fingerprint)) << result.reason;
	EXPECT_TRUE(server.Received().empty());
	EXPECT_TRUE(contains(read_file(Home() + "/.local/state/vexomat/mail.log"), reported));

	// Trusting that key, the next test mail goes to the sender's own address.
	account.pinnedKey = result.pin;
	result = send_test_mail(account);
	ASSERT_EQ(result.status, B_OK) << result.reason;
	EXPECT_FALSE(result.untrustedCertificate);
	ASSERT_EQ(server.Received().size(), 1u);
	EXPECT_EQ(server.Received()[0].recipients, std::vector<std::string>{"flamer@example.org"});
	EXPECT_EQ(header_value(server.Received()[0].data, "Subject"), "Vexomat test mail");

	// A bad value is a reason for its key, before anything is sent.
	account.timeout = "-1";
	result = send_test_mail(account);
	EXPECT_EQ(result.status, B_BAD_VALUE);
	EXPECT_TRUE(contains(result.reason, "Timeout \"-1\" is not a whole number")) << result.reason;
}
