// Quitting while the composer's thread is blocked (a send to a stalled server runs): the program ends
// promptly, answers no alert with its first button and sends nothing. The test
// quits the application itself; the harness's main then sees Run() return and the
// process exits with the test's result.
#include <string>

#include <gtest/gtest.h>

#include <AlertTestInput.h>
#include <Button.h>

#include "AppTest.h"
#include "ComposerTestSupport.h"
#include "MailTestSupport.h"
#include "OptionState.h"

using namespace apptest;
using namespace std::chrono_literals;

TEST(ComposerQuit, QuittingWhileASendStallsCancelsItAndEnds)
{
	ServerOptions options;
	options.stall = true;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	ScopedEnv env;
	env.Set("VEXOMAT_SMTP_URL", server.Url());
	env.Set("VEXOMAT_MAIL_FROM", "flamer@example.org");
	my_app->Flame(0, "Bob", "Al", 0, 0, nullptr);
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(ComposerId()); },
		"the composer on screen"));

	// The server never answers the message; the time-out is far away.
	env.Set("VEXOMAT_SMTP_TIMEOUT", "600");
	PressSend();
	ASSERT_TRUE(WaitForAlert());
	ASSERT_TRUE(ClickAlertButton(ComposerId(), 0));
	ASSERT_TRUE(EventuallyOnDisplay([] { return !HasAlert(ComposerId()); },
		"the composer's alert to close"));
	// The message text (headers, blank line, body) reaches the server, which then
	// never answers it.
	ASSERT_TRUE(Eventually([&] { return server.Transmitted().find("\r\n\r\n") != std::string::npos; },
		"the send to reach the stall"));
	const auto composer = Composer()->Port();
	be_app->PostMessage(B_QUIT_REQUESTED);
	// Generous: only a hang fails it (the send's own time-out is 600 s away).
	EXPECT_TRUE(Eventually(Gone(composer), "the composer to quit", 60s));
	EXPECT_TRUE(server.Received().empty());
}
