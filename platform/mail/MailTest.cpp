#include "MailTest.h"

#include "MailService.h"
#include "MailTransport.h"

MailTestResult SendTestMail(const MailAccount& account, const MailPassword& password)
{
	MailTestResult result;
	if (MailCancelled()) {
		result.status = B_CANCELED;
		result.reason = "sending was cancelled";
		return result;
	}
	std::string error;
	const MailService* service = LoadedMailService(&error);
	if (service == nullptr) {
		result.reason = "the mail service cannot be loaded: " + error;
		return result;
	}
	service->test(account, password, &result);
	return result;
}
