// MailSettings: how this process sends mail, read from the environment at each send.
// A variable set to the empty string counts as unset. Nothing here is ever printed:
// the SMTP URL may hold a user name or password.
#pragma once

#include <string>

struct MailSettings {
	static constexpr int kDefaultTimeout = 30;	// seconds

	std::string smtpUrl;	// VEXOMAT_SMTP_URL; empty: use sendmail
	std::string from;	// VEXOMAT_MAIL_FROM; empty: login@hostname
	int timeout = kDefaultTimeout;	// VEXOMAT_SMTP_TIMEOUT, whole seconds
	std::string sendmail;	// VEXOMAT_SENDMAIL; default /usr/sbin/sendmail

	static MailSettings FromEnvironment();
	// Whole seconds from 1 to one day; anything else (0, a sign, a fraction,
	// letters) gives the default.
	static int ParseTimeout(const char* text);
};
