// The password in a real Secret Service: gnome-keyring in a D-Bus session of the
// test's own (keyring_session.sh runs this program). A server that requires AUTH
// receives exactly the keyring's password, which wins over ~/.netrc and is never
// printed; what a settings window stores is found again and can be removed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <MailKeyring.h>
#include <MailMessage.h>
#include <MailSettings.h>
#include <MailTest.h>

#include "MailTestSupport.h"

namespace {

// Spaces, a colon and a non-ASCII letter: only the exact bytes log in.
const std::string kPassword = "k3y ring:pw/\xC3\xBC";

class MailKeyringTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(MailKeyringReachable()) << "run by keyring_session.sh";
		fEnv.Set("XDG_CONFIG_HOME", fDir.Path() + "/config");
		fEnv.Set("XDG_STATE_HOME", fDir.Path() + "/state");
		fEnv.Set("HOME", fDir.Path());
		for (const char* name : {"VEXOMAT_SMTP_URL", "VEXOMAT_MAIL_FROM", "VEXOMAT_SMTP_TIMEOUT",
				"VEXOMAT_SENDMAIL"})
			fEnv.Set(name, std::nullopt);
	}

	void UseAccount(const SmtpServer& server, const std::string& user)
	{
		MailAccount account;
		account.server = server.Url();
		account.from = "me@example.org";
		account.user = user;
		std::vector<MailSettingError> errors;
		ASSERT_TRUE(MailSettingsFile::Save(MailSettingsFile::DefaultPath(), account, &errors));
	}

	TempDir fDir;
	ScopedEnv fEnv;
};

}	// namespace

TEST_F(MailKeyringTest, TheServerReceivesExactlyTheKeyringsPassword)
{
	ServerOptions options;
	options.auth = "flamer:" + kPassword;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	UseAccount(server, "flamer");
	// A ~/.netrc with another password: the keyring's wins.
	write_file(fDir.Path() + "/.netrc", "machine 127.0.0.1 login flamer password netrc-pw\n", 0600);

	// Stored by another tool, as README tells a user to.
	const std::string server_key = MailServerKey(server.Url());
	ASSERT_EQ(server_key, server.Url());
	const std::string input = fDir.Path() + "/password";
	write_file(input, kPassword, 0600);
	ASSERT_EQ(run_shell("secret-tool store --label='Vexomat test' xdg:schema "
		+ std::string(kMailKeyringSchema) + " server '" + server_key + "' user flamer < '"
		+ input + "'"), 0);

	testing::internal::CaptureStderr();
	EXPECT_EQ(send_simple(), B_OK);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(server.Received().size(), 1u);

	// Without it the ~/.netrc's wrong password fails, and the reason holds neither.
	std::string reason;
	ASSERT_TRUE(MailKeyringClear(server_key, "flamer", &reason)) << reason;
	MailPassword found;
	EXPECT_FALSE(MailKeyringLookup(server_key, "flamer", &found, &reason));
	testing::internal::CaptureStderr();
	EXPECT_NE(send_simple(), B_OK);
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(said.find("netrc-pw"), std::string::npos) << said;
	EXPECT_EQ(said.find(kPassword), std::string::npos) << said;
	EXPECT_EQ(server.Received().size(), 1u);
}

TEST_F(MailKeyringTest, WhatASettingsWindowStoresIsFoundPerServerAndUser)
{
	ServerOptions options;
	options.auth = "jane:" + kPassword;
	SmtpServer server(options);
	ASSERT_TRUE(server.Running());
	const std::string server_key = MailServerKey(server.Url());
	std::string reason;
	ASSERT_TRUE(MailKeyringStore(server_key, "jane", MailPassword(kPassword), &reason)) << reason;
	ASSERT_TRUE(MailKeyringStore(server_key, "john", MailPassword("johns-pw"), &reason)) << reason;
	MailPassword found;
	ASSERT_TRUE(MailKeyringLookup(server_key, "jane", &found, &reason)) << reason;
	EXPECT_EQ(std::string(found.Text()), kPassword);
	EXPECT_FALSE(MailKeyringLookup("smtp://other.example.org:25", "jane", &found, &reason));

	UseAccount(server, "jane");
	EXPECT_EQ(send_simple(), B_OK);
	UseAccount(server, "john");
	EXPECT_NE(send_simple(), B_OK);
	EXPECT_EQ(server.Received().size(), 1u);

	// A test mail with the password typed in the window, before it is stored.
	MailAccount account;
	account.server = server.Url();
	account.from = "me@example.org";
	account.user = "jane";
	ASSERT_TRUE(MailKeyringClear(server_key, "jane", &reason)) << reason;
	MailTestResult result = SendTestMail(account);
	EXPECT_NE(result.status, B_OK);
	EXPECT_EQ(result.reason.find(kPassword), std::string::npos) << result.reason;
	result = SendTestMail(account, MailPassword(kPassword));
	EXPECT_EQ(result.status, B_OK) << result.reason;
	EXPECT_EQ(server.Received().size(), 2u);
}
