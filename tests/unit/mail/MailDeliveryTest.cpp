// Delivery to a real SMTP server on 127.0.0.1 (python3-aiosmtpd), by SMTP through
// libcurl and through msmtp as the sendmail program: what arrives, refusals,
// missing and stalled servers, time-outs, cancelling, credentials and arguments.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <Eventually.h>
#include <MailMessage.h>

#include "MailTestSupport.h"

namespace {

enum class Transport { Smtp, Sendmail };

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
	return std::chrono::duration<double>(Clock::now() - start).count();
}

// The composer's own calls.
status_t send_mail(const std::string& to, const std::string& subject, const std::string& cc,
	const std::string& bcc, const std::string& body)
{
	BMailMessage message;
	fill_as_the_composer(message, to, subject, cc, bcc, body);
	return message.Send(false, false);
}

ServerOptions refusing(const std::string& address)
{
	ServerOptions options;
	options.refuse.push_back(address);
	return options;
}

ServerOptions stalling()
{
	ServerOptions options;
	options.stall = true;
	return options;
}

ServerOptions requiring_login(const std::string& credentials)
{
	ServerOptions options;
	options.auth = credentials;
	return options;
}

bool process_gone(const std::string& pidFile)
{
	const int pid = std::atoi(read_file(pidFile).c_str());
	return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

class MailDelivery : public testing::TestWithParam<Transport> {
protected:
	void SetUp() override
	{
		// A home of its own: no ~/.netrc or settings of the machine's user are read.
		use_private_home(fEnv, fHome.Path());
		fEnv.Set("VEXOMAT_MAIL_FROM", "Flame Sender <sender@example.invalid>");
		fEnv.Set("VEXOMAT_SMTP_TIMEOUT", std::nullopt);
		fEnv.Set("VEXOMAT_SMTP_URL", std::nullopt);
		fEnv.Set("VEXOMAT_SENDMAIL", std::nullopt);
	}

	// Sends by this test's transport to 127.0.0.1:port.
	void UsePort(int port)
	{
		if (GetParam() == Transport::Smtp) {
			fEnv.Set("VEXOMAT_SMTP_URL", "smtp://127.0.0.1:" + std::to_string(port));
		} else {
			fEnv.Set("VEXOMAT_SMTP_URL", "");	// empty counts as unset
			fEnv.Set("VEXOMAT_SENDMAIL", make_msmtp_sendmail(fScratch.Path(), port));
		}
	}

	std::string SendmailPidFile() const { return fScratch.Path() + "/sendmail.pid"; }

	TempDir fHome;
	TempDir fScratch;
	ScopedEnv fEnv;
};

void PrintTo(Transport transport, std::ostream* out)
{
	*out << (transport == Transport::Smtp ? "SMTP" : "sendmail");
}

std::string transport_name(const testing::TestParamInfo<Transport>& info)
{
	return info.param == Transport::Smtp ? "Smtp" : "Sendmail";
}

}	// namespace

TEST_P(MailDelivery, DeliversExactlyTheBodyToEveryRecipient)
{
	SmtpServer server;
	ASSERT_TRUE(server.Running());
	UsePort(server.Port());

	const std::string longLine(3000, 'x');
	const struct {
		const char* name;
		std::string body;
		const char* charset;
	} cases[] = {
		{"flame", "Dear putz,\n\n.\n..\nFrom here on \n\tyou are toast.\n", "iso-8859-1"},
		{"empty", "", "iso-8859-1"},
		{"3000-byte line", longLine, "iso-8859-1"},
		{"Latin-1", "Gr\xC3\xBC\xC3\x9F\x65 aus K\xC3\xB6ln, caf\xC3\xA9\n", "iso-8859-1"},
		{"beyond Latin-1", "\xC3\x84rger \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\xA5", "utf-8"},
	};
	std::size_t index = 0;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(send_mail("Some One <someone@example.invalid>", "Re: Your mail",
			"copy@example.invalid", "Hidden Person <hidden@example.invalid>", c.body), B_OK);
		const std::vector<ReceivedMail> received = server.Received();
		ASSERT_EQ(received.size(), index + 1);
		const ReceivedMail& mail = received[index++];
		EXPECT_EQ(mail.sender, "sender@example.invalid");
		EXPECT_EQ(mail.recipients, (std::vector<std::string>{"someone@example.invalid",
			"copy@example.invalid", "hidden@example.invalid"}));
		EXPECT_EQ(mail.body, c.body);
		EXPECT_EQ(mail.charset, c.charset);
		EXPECT_LE(longest_line(mail.data), 998u);
		EXPECT_EQ(header_value(mail.data, "Subject"), "Re: Your mail");
		EXPECT_EQ(header_value(mail.data, "To"), "Some One <someone@example.invalid>");
		EXPECT_EQ(header_value(mail.data, "Cc"), "copy@example.invalid");
		EXPECT_FALSE(header_value(mail.data, "Bcc"));
		EXPECT_EQ(mail.data.find("hidden@"), std::string::npos);
		EXPECT_EQ(mail.data.find("Hidden Person"), std::string::npos);
	}
}

TEST_P(MailDelivery, FailsWhenARecipientIsRefused)
{
	SmtpServer server(refusing("nobody@example.invalid"));
	ASSERT_TRUE(server.Running());
	UsePort(server.Port());
	EXPECT_NE(send_mail("someone@example.invalid, nobody@example.invalid", "", "", "",
		"Body\n"), B_OK);
	EXPECT_TRUE(server.Received().empty());
}

TEST_P(MailDelivery, FailsWhenNoServerListens)
{
	UsePort(unused_port());
	testing::internal::CaptureStderr();
	EXPECT_NE(send_simple(), B_OK);
	EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST_P(MailDelivery, GivesUpOnAStalledServerAfterTheTimeout)
{
	SmtpServer server(stalling());
	ASSERT_TRUE(server.Running());
	UsePort(server.Port());
	fEnv.Set("VEXOMAT_SMTP_TIMEOUT", "2");

	const Clock::time_point start = Clock::now();
	EXPECT_NE(send_simple(), B_OK);
	// Far below the default of 30 s: the setting was used and nothing hung.
	EXPECT_LT(seconds_since(start), 25.0);
	if (GetParam() == Transport::Sendmail) {
		EXPECT_TRUE(process_gone(SendmailPidFile())) << "the sendmail program was left running";
	}
}

TEST_P(MailDelivery, CancelAllEndsAStalledSendAndEveryLaterOne)
{
	SmtpServer server(stalling());
	ASSERT_TRUE(server.Running());
	UsePort(server.Port());
	fEnv.Set("VEXOMAT_SMTP_TIMEOUT", "120");
	const bool sendmail = GetParam() == Transport::Sendmail;
	const std::string pidFile = SendmailPidFile();

	// CancelAll lasts for the rest of the process, so it runs in a child process.
	const int result = run_in_child([&] {
		// Cancelled once the server holds the whole message and stalls on it.
		std::thread canceller([&server] {
			vexomat::testing::Eventually([&] {
				return server.Transmitted().find("Take that.") != std::string::npos;
			}, "the server to receive the message");
			BMailMessage::CancelAll();
		});
		const Clock::time_point start = Clock::now();
		const status_t first = send_simple();
		const double firstTook = seconds_since(start);
		canceller.join();
		if (first == B_OK)
			return 1;
		if (firstTook > 30.0)
			return 2;
		if (sendmail && !process_gone(pidFile))
			return 3;
		if (send_simple() != B_CANCELED)
			return 4;
		return 0;
	}, 90);
	EXPECT_EQ(result, 0) << "1: reported success, 2: not prompt, 3: sendmail left running,"
		" 4: a later send was not refused, -1: hung";
	EXPECT_TRUE(server.Received().empty());
}

TEST_P(MailDelivery, LeavesRandAlone)
{
	SmtpServer server;
	ASSERT_TRUE(server.Running());
	UsePort(server.Port());
	srand(99);
	const int expected[3] = {rand(), rand(), rand()};
	srand(99);
	const int first = rand();
	ASSERT_EQ(send_simple(), B_OK);
	EXPECT_EQ(first, expected[0]);
	EXPECT_EQ(rand(), expected[1]);
	EXPECT_EQ(rand(), expected[2]);
}

INSTANTIATE_TEST_SUITE_P(Transports, MailDelivery,
	testing::Values(Transport::Smtp, Transport::Sendmail), transport_name);

class SmtpOnly : public testing::Test {
protected:
	void SetUp() override
	{
		use_private_home(fEnv, fHome.Path());
		fEnv.Set("VEXOMAT_MAIL_FROM", "sender@example.invalid");
		fEnv.Set("VEXOMAT_SMTP_TIMEOUT", std::nullopt);
		fEnv.Set("VEXOMAT_SENDMAIL", "/bin/false");	// must not be used
	}

	TempDir fHome;
	ScopedEnv fEnv;
};

TEST_F(SmtpOnly, LogsInWithNetrcAndNeverPrintsCredentials)
{
	SmtpServer server(requiring_login("flamer:s3cret-pw"));
	ASSERT_TRUE(server.Running());
	fEnv.Set("VEXOMAT_SMTP_URL", server.Url());
	const std::string netrc = fHome.Path() + "/.netrc";

	write_file(netrc, "machine 127.0.0.1 login flamer password s3cret-pw\n", 0600);
	EXPECT_EQ(send_simple(), B_OK);
	EXPECT_EQ(server.Received().size(), 1u);

	write_file(netrc, "machine 127.0.0.1 login flamer password wrong-pw-1\n", 0600);
	testing::internal::CaptureStderr();
	EXPECT_NE(send_simple(), B_OK);
	std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(said, "");
	EXPECT_EQ(said.find("wrong-pw-1"), std::string::npos) << said;
	EXPECT_EQ(said.find("flamer"), std::string::npos) << said;
	EXPECT_EQ(server.Received().size(), 1u);

	// Credentials written into the URL are used but never shown either.
	std::remove(netrc.c_str());
	fEnv.Set("VEXOMAT_SMTP_URL", "smtp://flamer:url-secret@127.0.0.1:"
		+ std::to_string(server.Port()));
	testing::internal::CaptureStderr();
	EXPECT_NE(send_simple(), B_OK);
	said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(said.find("url-secret"), std::string::npos) << said;
	EXPECT_EQ(said.find("flamer"), std::string::npos) << said;
	EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(SmtpOnly, RefusesUrlsThatAreNotSmtp)
{
	SmtpServer server;
	ASSERT_TRUE(server.Running());
	const std::string port = std::to_string(server.Port());
	const std::vector<std::string> urls = {"http://127.0.0.1:" + port,
		"ftp://127.0.0.1:" + port, "127.0.0.1:" + port, "smtp://", "not a url at all"};
	for (const std::string& url : urls) {
		fEnv.Set("VEXOMAT_SMTP_URL", url);
		EXPECT_NE(send_simple(), B_OK) << url;
	}
	EXPECT_TRUE(server.Received().empty());
}

class SendmailOnly : public testing::Test {
protected:
	void SetUp() override
	{
		use_private_home(fEnv, fHome.Path());
		fEnv.Set("VEXOMAT_MAIL_FROM", "sender@example.invalid");
		fEnv.Set("VEXOMAT_SMTP_TIMEOUT", std::nullopt);
		fEnv.Set("VEXOMAT_SMTP_URL", std::nullopt);
	}

	TempDir fHome;
	TempDir fScratch;
	ScopedEnv fEnv;
};

TEST_F(SendmailOnly, RecipientsStartingWithDashAreAddressesNotOptions)
{
	SmtpServer server;
	ASSERT_TRUE(server.Running());
	const std::string msmtp = make_msmtp_sendmail(fScratch.Path(), server.Port());
	// The program's arguments and input are written down on their way to msmtp.
	const std::string sendmail = fScratch.Path() + "/logging-sendmail";
	write_file(sendmail, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + fScratch.Path()
		+ "/args'\ntee '" + fScratch.Path() + "/input' | '" + msmtp + "' \"$@\"\n", 0755);
	fEnv.Set("VEXOMAT_SENDMAIL", sendmail);

	ASSERT_EQ(send_mail("--version@example.invalid", "", "-t@example.invalid",
		"-X/tmp/log@example.invalid", "Body\n"), B_OK);
	EXPECT_EQ(read_file(fScratch.Path() + "/args"),
		"-i\n-f\nsender@example.invalid\n--\n--version@example.invalid\n-t@example.invalid\n"
		"-X/tmp/log@example.invalid\n");
	const std::vector<ReceivedMail> received = server.Received();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].recipients, (std::vector<std::string>{"--version@example.invalid",
		"-t@example.invalid", "-X/tmp/log@example.invalid"}));
	EXPECT_EQ(received[0].data.find("-X/tmp/log@"), std::string::npos);

	// The input is in the local convention, LF line ends, and names no Bcc.
	const std::string input = read_file(fScratch.Path() + "/input");
	EXPECT_EQ(input.find('\r'), std::string::npos);
	EXPECT_TRUE(header_value(input, "To"));
	EXPECT_FALSE(header_value(input, "Bcc"));
	EXPECT_EQ(input.find("-X/tmp/log@"), std::string::npos);
}

TEST_F(SendmailOnly, AFailingOrMissingProgramIsAnError)
{
	const std::string failing = fScratch.Path() + "/failing-sendmail";
	write_file(failing, "#!/bin/sh\ncat > /dev/null\necho 'no route to the mail hub' >&2\nexit 75\n",
		0755);
	const struct {
		std::string program;
		const char* said;
	} cases[] = {
		{"/bin/false", "exited with status 1"},
		{failing, "exited with status 75: no route to the mail hub"},
		{fScratch.Path() + "/no-such-sendmail", "cannot start"},
	};
	for (const auto& c : cases) {
		fEnv.Set("VEXOMAT_SENDMAIL", c.program);
		testing::internal::CaptureStderr();
		EXPECT_NE(send_simple(), B_OK) << c.program;
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_NE(said.find(c.said), std::string::npos) << said;
		EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
	}
}
