/*
 * Sends one mail with an account and password handed in by the caller, and passes the outcome on
 * as a delivery or a failure notice.
 */
#include "MailTest.h"

#include "FailureNotice.h"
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
	// Cancelling or a service that does not load returns earlier, without a notice.
	if (service->test(account, password, &result) == B_OK)
		NoticeMailDelivered();
	else
		ReportMailFailure("test mail not sent: " + result.reason);
	return result;
}
