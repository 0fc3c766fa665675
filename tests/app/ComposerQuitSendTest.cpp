// Quitting while the composer's thread is blocked (a send to a stalled server runs): the program ends
// promptly, answers no alert with its first button and sends nothing. The test
// quits the application itself; the harness's main then sees Run() return and the
// process exits with the test's result.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <AlertTestInput.h>
#include <Button.h>

#include "AppTest.h"
#include "ComposerTestSupport.h"
#include "MailTestSupport.h"
#include "OptionState.h"

using namespace apptest;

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
	ASSERT_TRUE(WaitFor([] { return IsOnScreen(ComposerId()); }));

	// The server never answers the message; the time-out is far away.
	env.Set("VEXOMAT_SMTP_TIMEOUT", "600");
	PressSend();
	ASSERT_TRUE(WaitForAlert());
	ASSERT_TRUE(ClickAlertButton(ComposerId(), 0));
	ASSERT_TRUE(WaitFor([] { return !HasAlert(ComposerId()); }));
	// Give the send a moment to reach the server; the test holds either way.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	const auto composer = Composer()->Port();
	be_app->PostMessage(B_QUIT_REQUESTED);
	// Generous: only a hang fails it (the send's own time-out is 600 s away).
	EXPECT_TRUE(GoneWithin(composer));
	EXPECT_TRUE(server.Received().empty());
}
