#include "MailSettings.h"

#include <cstdlib>

namespace {

std::string variable(const char* name)
{
	const char* value = std::getenv(name);
	return value != nullptr ? std::string(value) : std::string();
}

}	// namespace

int MailSettings::ParseTimeout(const char* text)
{
	constexpr long kLongest = 24 * 60 * 60;
	if (text == nullptr || *text == '\0')
		return kDefaultTimeout;
	long seconds = 0;
	for (const char* c = text; *c != '\0'; c++) {
		if (*c < '0' || *c > '9')
			return kDefaultTimeout;
		seconds = seconds * 10 + (*c - '0');
		if (seconds > kLongest)
			return kDefaultTimeout;
	}
	return seconds == 0 ? kDefaultTimeout : int(seconds);
}

MailSettings MailSettings::FromEnvironment()
{
	MailSettings settings;
	settings.smtpUrl = variable("VEXOMAT_SMTP_URL");
	settings.from = variable("VEXOMAT_MAIL_FROM");
	settings.timeout = ParseTimeout(std::getenv("VEXOMAT_SMTP_TIMEOUT"));
	settings.sendmail = variable("VEXOMAT_SENDMAIL");
	if (settings.sendmail.empty())
		settings.sendmail = "/usr/sbin/sendmail";
	return settings;
}
