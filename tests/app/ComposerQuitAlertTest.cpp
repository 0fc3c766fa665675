// Quitting while the composer's thread is blocked (an alert is open): the program ends
// promptly, answers no alert with its first button and sends nothing. The test
// quits the application itself; the harness's main then sees Run() return and the
// process exits with the test's result.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <Alert.h>
#include <AlertTestInput.h>
#include <Button.h>

#include "AppTest.h"
#include "ComposerTestSupport.h"
#include "MailTestSupport.h"
#include "OptionState.h"

using namespace apptest;
using namespace std::chrono_literals;

TEST(ComposerQuit, QuittingWhileTheConfirmationIsOpenAnswersNoAndEnds)
{
	SmtpServer server;
	ASSERT_TRUE(server.Running());
	ScopedEnv env;
	env.Set("VEXOMAT_SMTP_URL", server.Url());
	env.Set("VEXOMAT_MAIL_FROM", "flamer@example.org");
	my_app->Flame(0, "Bob", "Al", 0, 0, nullptr);
	ASSERT_TRUE(EventuallyOnDisplay([] { return IsOnScreen(ComposerId()); },
		"the composer on screen"));

	// The quit answers the confirmation; it must not count as "Yes".
	PressSend();
	ASSERT_TRUE(WaitForAlert());
	// A second alert, waited for on a thread that is no window's.
	int32 pending = 0;
	std::thread other([&] {
		pending = (new BAlert("", "Really?", "Yes", "No", nullptr, B_WIDTH_AS_USUAL,
			B_WARNING_ALERT))->Go();
	});

	const auto composer = Composer()->Port();
	be_app->PostMessage(B_QUIT_REQUESTED);
	other.join();
	EXPECT_EQ(pending, -1);
	EXPECT_EQ((new BAlert("", "Later", "Yes", "No"))->Go(), -1) << "at once, once quitting";
	// Generous: only a hang fails it (the send's own time-out is 600 s away).
	EXPECT_TRUE(Eventually(Gone(composer), "the composer to quit", 60s));
	EXPECT_TRUE(server.Received().empty());
}
