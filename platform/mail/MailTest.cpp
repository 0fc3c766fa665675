/*
 * Sends a test mail through the loaded mail service, then notes the delivery or reports the
 * failure, handing the outcome back either way.
 */
#include "MailTest.h"

#include "FailureNotice.h"
#include "MailReason.h"
#include "MailFailureReport.h"
#include "MailService.h"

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
		// The status needs no setting here, because a new MailTestResult already starts as
		// B_ERROR.
		result.reason = "the mail service cannot be loaded: " + error;
		return result;
	}
	if (service->test(account, password, &result) == B_OK) {
		NoticeMailDelivered();
		return result;
	}
	// The window shows the reason the report gives, cleaned the same way.
	result.reason = OneLineReason(result.reason);
	ReportMailFailure("test mail not sent: " + result.reason);
	return result;
}
