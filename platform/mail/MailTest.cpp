#include "MailTest.h"

#include "FailureNotice.h"
#include "MailService.h"
#include "MailTransport.h"

MailTestResult send_test_mail(const MailAccount& account, const MailPassword& password)
{
	MailTestResult result;
	if (mail_cancelled()) {
		result.status = B_CANCELED;
		result.reason = "sending was cancelled";
		return result;
	}
	std::string error;
	const MailService* service = mail_service(&error);
	if (service == nullptr) {
		result.reason = "the mail service cannot be loaded: " + error;
		return result;
	}
	if (service->test(account, password, &result) == B_OK)
		NoticeMailDelivered();
	else
		report_mail_failure("test mail not sent: " + result.reason);
	return result;
}
