// Sending from the composer when something goes wrong, through the whole real path
// (the window, the mail kit, libcurl or a sendmail program, a real SMTP server on
// loopback): servers that refuse, stall or are not there, sendmail programs that
// fail, hang or are missing, and fields no mail may carry. Each fault gives exactly
// one "Error: Unable to send mail." alert and one line on standard error, leaves
// the window as it was and delivers nothing; no line that goes over the wire is
// longer than 998 bytes. Quitting while a send stalls ends the program at once: each
// stall runs again in a program of its own, which this test quits and times.
#include <signal.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <AlertTestInput.h>
#include <TextControl.h>
#include <TextView.h>

#include "AppTest.h"
#include "ComposerTestSupport.h"
#include "MailTestSupport.h"
#include "OptionState.h"

extern char** environ;

using namespace apptest;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kError = "Error: Unable to send mail.";
constexpr int kLimit = 2;	// VEXOMAT_SMTP_TIMEOUT of the stalls, seconds

enum class Setup {
	NothingListening,
	RcptRefused,	// 550
	RcptLater,	// 451
	DataRefused,	// 554
	NoGreeting,
	StallAfterData,
	PlainToAnotherHost,
	SendmailExits75,
	SendmailHangs,
	SendmailMissing,
	Hostile,	// a field beyond the bounds, with a server that would take the mail
};

struct Fault {
	const char* name;
	Setup setup;
	bool stalls;	// also quit during it, in a program of its own
	std::string to;
	std::string cc;
	std::string bcc;
	std::string subject;
};

Fault transport_fault(const char* name, Setup setup, bool stalls = false)
{
	return {name, setup, stalls, "victim@example.org", "", "", "Re: Your mail"};
}

Fault hostile(const char* name, const std::string& to, const std::string& cc = "",
	const std::string& bcc = "", const std::string& subject = "Re: Your mail")
{
	return {name, Setup::Hostile, false, to, cc, bcc, subject};
}

std::string repeat(const std::string& text, int times)
{
	std::string result;
	for (int i = 0; i < times; i++)
		result += text;
	return result;
}

std::vector<Fault> Faults()
{
	const std::string nested = repeat("g:", 50000) + "a@b.example";
	const std::string hugeLocal = std::string(100 * 1024, 'l') + "@b.example";
	const std::string to = "victim@example.org";
	return {
		transport_fault("nothing listening", Setup::NothingListening),
		transport_fault("RCPT answered 550", Setup::RcptRefused),
		transport_fault("RCPT answered 451", Setup::RcptLater),
		transport_fault("DATA answered 554", Setup::DataRefused),
		transport_fault("no greeting", Setup::NoGreeting, true),
		transport_fault("stall after DATA", Setup::StallAfterData, true),
		transport_fault("plain SMTP to a host that is not this machine",
			Setup::PlainToAnotherHost),
		transport_fault("sendmail exits 75", Setup::SendmailExits75),
		transport_fault("sendmail hangs", Setup::SendmailHangs, true),
		transport_fault("sendmail missing", Setup::SendmailMissing),
		hostile("50 000 nested groups in To", nested),
		hostile("50 000 nested groups in Cc", to, nested),
		hostile("50 000 nested groups in Bcc", to, "", nested),
		hostile("100 KB local part in To", hugeLocal),
		hostile("1000-byte local part in Cc", to, std::string(1000, 'l') + "@b.example"),
		hostile("a Subject of 20 000 bytes", to, "", "", std::string(20000, 's')),
	};
}

// The server, sendmail program and settings one fault needs.
class FaultSetup {
public:
	explicit FaultSetup(Setup setup) : fServer(Options(setup))
	{
		fEnv.Set("VEXOMAT_MAIL_FROM", "flamer@example.org");
		fEnv.Set("VEXOMAT_SMTP_TIMEOUT", std::to_string(kLimit));
		fEnv.Set("VEXOMAT_SMTP_URL", fServer.Url());
		fEnv.Set("VEXOMAT_SENDMAIL", std::nullopt);
		fEnv.Set("HOME", fDir.Path());
		const std::string sendmail = fDir.Path() + "/sendmail";
		switch (setup) {
			case Setup::NothingListening:
				// Refused for as long as the setup lives: nothing started beside the
				// test can take the port and answer there.
				fEnv.Set("VEXOMAT_SMTP_URL", "smtp://127.0.0.1:" + std::to_string(fRefusing.Number()));
				break;
			case Setup::PlainToAnotherHost:
				// Not a loopback name or address by the rule, so the server must offer
				// STARTTLS (it does not); yet it reaches the test server on this machine.
				fEnv.Set("VEXOMAT_SMTP_URL", "smtp://[::ffff:127.0.0.1]:"
					+ std::to_string(fServer.Port()));
				break;
			case Setup::SendmailExits75:
				write_file(sendmail, "#!/bin/sh\ncat > /dev/null\necho 'no route to the hub' >&2\n"
					"exit 75\n", 0755);
				UseSendmail(sendmail);
				break;
			case Setup::SendmailHangs:
				write_file(sendmail, "#!/bin/sh\necho $$ > '" + SendmailPidFile() + "'\n"
					"cat > /dev/null\nexec sleep 600\n", 0755);
				UseSendmail(sendmail);
				break;
			case Setup::SendmailMissing:
				UseSendmail(fDir.Path() + "/no-such-sendmail");
				break;
			default:
				break;
		}
	}

	SmtpServer& Server() { return fServer; }
	ScopedEnv& Env() { return fEnv; }
	std::string SendmailPidFile() const { return fDir.Path() + "/sendmail.pid"; }

private:
	static ServerOptions Options(Setup setup)
	{
		ServerOptions options;
		switch (setup) {
			case Setup::RcptRefused:
				options.refuse = {"victim@example.org"};
				break;
			case Setup::RcptLater:
				options.refuseLater = {"victim@example.org"};
				break;
			case Setup::DataRefused:
				options.rejectData = true;
				break;
			case Setup::NoGreeting:
				options.noGreeting = true;
				break;
			case Setup::StallAfterData:
				options.stall = true;
				break;
			default:
				break;
		}
		return options;
	}

	void UseSendmail(const std::string& program)
	{
		fEnv.Set("VEXOMAT_SMTP_URL", std::nullopt);
		fEnv.Set("VEXOMAT_SENDMAIL", program);
	}

	TempDir fDir;
	SmtpServer fServer;
	RefusingPort fRefusing;
	ScopedEnv fEnv;
};

std::string FieldText(BTextControl* MyTWindow::*field)
{
	return Locked([field](MyTWindow* w) { return std::string((w->*field)->Text()); });
}

std::string Body()
{
	return Locked([](MyTWindow* w) { return std::string(w->Txt_Ctl->Text()); });
}

// Empties the field by keys and drops the text on it, as a pasted address list
// comes in (typing 100 KB key by key would take the test minutes).
void SetField(BTextControl* MyTWindow::*field, const std::string& text)
{
	const uint32 view = Locked([field](MyTWindow* w) { return (w->*field)->DisplayId(); });
	ASSERT_TRUE(TypeText(view, ""));
	ASSERT_TRUE(PressKey(ComposerId(), Key::A, kControl));
	ASSERT_TRUE(PressKey(ComposerId(), Key::Delete));
	ASSERT_TRUE(WaitFor([&] { return FieldText(field).empty(); }));
	if (!text.empty()) {
		const BRect frame = WidgetFrame(view);
		ASSERT_TRUE(DropText(ComposerId(), BPoint(frame.left + 60, frame.top + 7), text));
	}
	ASSERT_TRUE(WaitFor([&] { return FieldText(field) == text; }))
		<< FieldText(field).substr(0, 80);
}

void SetFields(const Fault& fault)
{
	SetField(&MyTWindow::To, fault.to);
	SetField(&MyTWindow::Cc, fault.cc);
	SetField(&MyTWindow::Bcc, fault.bcc);
	SetField(&MyTWindow::Subject, fault.subject);
}

// Send, then Yes.
void SendAndConfirm()
{
	PressSend();
	ASSERT_TRUE(WaitForAlert());
	ASSERT_EQ(AlertText(ComposerId()), "Are you SURE you want to send this?");
	ASSERT_TRUE(ClickAlertButton(ComposerId(), 0));
}

std::size_t longest_wire_line(const std::string& text)
{
	std::size_t longest = 0;
	std::size_t start = 0;
	while (start < text.size()) {
		std::size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::size_t length = end - start;
		if (length > 0 && text[end - 1] == '\r')
			length--;
		longest = std::max(longest, length);
		start = end + 1;
	}
	return longest;
}

bool process_gone(const std::string& pidFile)
{
	const int pid = std::atoi(read_file(pidFile).c_str());
	return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

double seconds_between(Clock::time_point from, Clock::time_point to)
{
	return std::chrono::duration<double>(to - from).count();
}

// The quit run: the environment names the fault and where to note the moment of
// the quit; unset, this program is the table's.
const char* const kQuitCase = "VEXOMAT_TEST_QUIT_CASE";
const char* const kQuitMark = "VEXOMAT_TEST_QUIT_MARK";

}	// namespace

TEST(ComposerFault, EachFaultGivesOneAlertKeepsTheWindowAndSendsNothing)
{
	if (std::getenv(kQuitCase) != nullptr)
		GTEST_SKIP() << "the quit run";
	my_app->Flame(0, "Bob", "Al", 0, 0, nullptr);
	ASSERT_TRUE(WaitFor([] { return IsOnScreen(ComposerId()); }));
	// Line ends of every kind: the body must stay exactly as it is.
	const std::string flame = "Dear putz,\r\n\rYou are toast.\n\n" + std::string(3000, 'x');
	Composer()->InsertText(flame.c_str());
	const std::string body = Body();
	ASSERT_TRUE(WaitFor([&] { return WidgetText(Locked([](MyTWindow* w) {
		return w->Txt_Ctl->DisplayId(); })) == body; }));

	for (const Fault& fault : Faults()) {
		SCOPED_TRACE(fault.name);
		FaultSetup setup(fault.setup);
		ASSERT_TRUE(setup.Server().Running());
		SetFields(fault);

		testing::internal::CaptureStderr();
		const Clock::time_point start = Clock::now();
		SendAndConfirm();
		ASSERT_TRUE(WaitFor([] { return AlertText(ComposerId()) == kError; },
			std::chrono::seconds(30)));
		const double took = seconds_between(start, Clock::now());
		if (fault.stalls) {
			// The alert comes when the time allowed is up, not a second later. The
			// bound leaves room for a loaded machine; without the cut it is missed.
			EXPECT_LT(took, kLimit + 0.9) << "the time limit is not a bound";
			std::printf("%s: the alert came after %.3f s (limit %d s)\n", fault.name, took, kLimit);
		}
		ASSERT_TRUE(PressAlertKey(ComposerId(), Key::Space));
		ASSERT_TRUE(WaitForNoAlert());
		ASSERT_TRUE(Composer()->Lock());
		Composer()->Unlock();
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(HasAlert(ComposerId())) << "exactly one alert";

		std::size_t reports = 0;
		for (std::size_t at = said.find("vexomat: mail: "); at != std::string::npos;
				at = said.find("vexomat: mail: ", at + 1))
			reports++;
		EXPECT_EQ(reports, 1u) << said.substr(0, 400);
		EXPECT_EQ(Body(), body);
		EXPECT_EQ(FieldText(&MyTWindow::To), fault.to);
		EXPECT_EQ(FieldText(&MyTWindow::Cc), fault.cc);
		EXPECT_EQ(FieldText(&MyTWindow::Bcc), fault.bcc);
		EXPECT_EQ(FieldText(&MyTWindow::Subject), fault.subject);
		EXPECT_TRUE(setup.Server().Received().empty());
		EXPECT_LE(longest_wire_line(setup.Server().Transmitted()), 998u);
		if (fault.setup == Setup::Hostile) {
			EXPECT_EQ(setup.Server().Connections(), 0) << "refused before connecting";
		}
		if (fault.setup == Setup::PlainToAnotherHost) {
			EXPECT_EQ(setup.Server().Transmitted(), "") << "nothing goes out in the clear";
		}
		if (fault.setup == Setup::SendmailHangs) {
			EXPECT_TRUE(process_gone(setup.SendmailPidFile()));
		}
	}

	// Each stall once more, in a program of its own that is quit during it.
	for (const Fault& fault : Faults()) {
		if (!fault.stalls)
			continue;
		SCOPED_TRACE(std::string("quitting during: ") + fault.name);
		FaultSetup setup(fault.setup);
		ASSERT_TRUE(setup.Server().Running());
		setup.Env().Set("VEXOMAT_SMTP_TIMEOUT", "600");
		TempDir dir;
		const std::string mark = dir.Path() + "/quit";
		setup.Env().Set(kQuitCase, fault.name);
		setup.Env().Set(kQuitMark, mark);
		// Under ThreadSanitizer a process that exits while any other thread is still
		// alive sleeps a second first (the tool's atexit_sleep_ms); Qt's threads are
		// detached and, on a loaded machine, one may not quite have ended when the
		// program does. That second is the tool's, not the program's.
		const char* tsan = std::getenv("TSAN_OPTIONS");
		setup.Env().Set("TSAN_OPTIONS",
			std::string(tsan != nullptr ? tsan : "") + " atexit_sleep_ms=0");
		const std::string filter = "--gtest_filter=ComposerFault.QuittingDuringTheStall";
		char self[] = "/proc/self/exe";
		char* argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
		pid_t child = -1;
		ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, environ), 0);
		setup.Env().Set(kQuitCase, std::nullopt);

		int status = 0;
		pid_t reaped = 0;
		const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
		while ((reaped = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < limit)
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		const Clock::time_point ended = Clock::now();
		if (reaped != child) {
			kill(child, SIGKILL);
			waitpid(child, &status, 0);
			FAIL() << "the quit run hung";
		}
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
		const std::string noted = read_file(mark);
		ASSERT_FALSE(noted.empty()) << "the quit run did not get to its quit";
		const Clock::time_point quit{Clock::duration(std::stoll(noted))};
		const double took = seconds_between(quit, ended);
		// Within 0.3 s on a quiet machine; the deadline leaves room for a loaded one
		// and still fails a wait of a second.
		EXPECT_LT(took, 0.8) << "the program did not end promptly";
		std::printf("quitting during %s: the program ended %.3f s after the quit\n",
			fault.name, took);
		EXPECT_TRUE(setup.Server().Received().empty());
		if (fault.setup == Setup::SendmailHangs) {
			EXPECT_TRUE(process_gone(setup.SendmailPidFile()));
		}
	}
}

// Run by the table test in a program of its own, the settings in its environment:
// starts the send, waits until it stalls, notes the time and quits the program.
TEST(ComposerFault, QuittingDuringTheStall)
{
	const char* quitCase = std::getenv(kQuitCase);
	const char* mark = std::getenv(kQuitMark);
	if (quitCase == nullptr || mark == nullptr)
		GTEST_SKIP() << "run by the table test only";
	my_app->Flame(0, "Bob", "Al", 0, 0, nullptr);
	ASSERT_TRUE(WaitFor([] { return IsOnScreen(ComposerId()); }));
	SetField(&MyTWindow::To, "victim@example.org");
	SendAndConfirm();
	ASSERT_TRUE(WaitForNoAlert());
	// Long enough for the send to reach the stall; the quit is correct either way.
	std::this_thread::sleep_for(std::chrono::milliseconds(700));
	ASSERT_FALSE(HasAlert(ComposerId())) << "the send did not stall";
	{
		std::ofstream out(mark);
		out << Clock::now().time_since_epoch().count();
	}
	be_app->PostMessage(B_QUIT_REQUESTED);
}
