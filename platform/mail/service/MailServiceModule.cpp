// The mail service module, a folder of the mail kit (tour: ../MailMessage.h):
// libvexomat-mail-service.so, whose one door is vexomat_mail_service_v4's table
// (MailService.h). Here the table's calls are made of the module's parts:
//   MailCompose      builds the message with GMime (also a library of its own,
//                    vexomat_mail_compose, for tests and fuzzing in-process)
//   MailTransport.h  the ways a message leaves: SMTP (SmtpTransport.cpp, with the
//                    account's trust in SmtpAccount), sendmail, and the hand-over to
//                    the person's mail program (MailProgramTransport.cpp)
//   DesktopNotice    a failure as a desktop notification, the table's postNotice
//   MailHost         the program's cancel flag and failure report, as the loader
//                    lent them; the module reaches the program in no other way
// Loaded by the kit on the first Compose or Send; nothing here runs before that.
// The settings come from the file and the variables (MailSettings.h) at each send.
#include <gmime/gmime.h>
#include <unistd.h>

#include <string>

#include "DesktopNotice.h"
#include "MailCompose.h"
#include "MailHost.h"
#include "MailKeyring.h"
#include "MailProgram.h"
#include "MailReason.h"
#include "MailService.h"
#include "MailSettings.h"
#include "MailTransport.h"
#include "SmtpAccount.h"

namespace {

// The sendmail program nobody chose is not there.
bool NoSendmail(const MailSettings& settings)
{
	return settings.sendmail == MailSettings::kDefaultSendmail
		&& access(settings.sendmail.c_str(), X_OK) != 0;
}

// The way this send goes. With nothing set up, or no way that works, the person's
// own mail program when the desktop has one.
SendingWay ChosenWay(const MailSettings& settings)
{
	if (settings.way != SendingWay::Sendmail)
		return settings.way;
	if ((settings.nothingSetUp || NoSendmail(settings)) && HasMailProgram())
		return SendingWay::MailProgram;
	return SendingWay::Sendmail;
}

status_t HandOver(const MailFields& fields, const MailSettings& settings)
{
	MailtoFields handed;
	std::string reason;
	if (const status_t read = MailProgramFields(fields, &handed, &reason); read != B_OK) {
		ReportSendFailure("not sent: " + reason);
		return read;
	}
	return SendByMailProgram(handed, fields.parentWindow, settings.timeout);
}

// Refuses, before any message is built, a send that has no way to go: SendBy
// asks for a server that is not given, or nothing is set up and this computer has
// neither sendmail nor a mail program (ChosenWay would have taken one).
status_t CheckWayOfSending(const MailSettings& settings)
{
	if (settings.way == SendingWay::Server && settings.smtpUrl.empty()) {
		ReportSendFailure("not sent: " + MailSettingsFile::DefaultPath() + " says SendBy="
			+ kSendByServer + " but names no Server; give the server in Vexomat Mail Settings");
		return B_BAD_VALUE;
	}
	if (settings.smtpUrl.empty() && NoSendmail(settings)) {
		ReportSendFailure("not sent: no mail account is set up, this computer has no sendmail "
			"program (" + settings.sendmail + "), and the desktop has no default mail program "
			"for mailto: links; set up your account in Vexomat Mail Settings, or choose a "
			"default mail program in your desktop's settings");
		return B_ERROR;
	}
	return B_OK;
}

// A composed message by the server or sendmail.
status_t Deliver(const OutgoingMail& mail, MailSettings& settings)
{
	if (settings.smtpUrl.empty())
		return SendBySendmail(mail, settings);
	FindMailCredentials(&settings, SendCancelled);
	return SendBySmtp(mail, settings);
}

status_t SendMail(const MailFields& fields)
{
	MailSettings settings;
	std::string reason;
	if (!MailSettings::Resolve(&settings, &reason)) {
		ReportSendFailure("not sent: " + reason);
		return B_BAD_VALUE;
	}
	if (ChosenWay(settings) == SendingWay::MailProgram)
		return HandOver(fields, settings);
	if (const status_t way = CheckWayOfSending(settings); way != B_OK)
		return way;
	OutgoingMail mail;
	if (const status_t composed = ComposeMailWith(settings, fields, &mail, &reason);
			composed != B_OK) {
		ReportSendFailure("not sent: " + reason);
		return composed;
	}
	return Deliver(mail, settings);
}

// The test mail to the account's own sender.
status_t TestMailFields(const MailAccount& account, MailSettings* settings,
	MailFields* fields, std::string* reason)
{
	if (!MailSettings::FromAccount(account, MailSettingsFile::DefaultPath(), settings, reason))
		return B_BAD_VALUE;
	if (!MailSenderText(*settings, &fields->to, reason))
		return B_BAD_VALUE;
	fields->subject = "Vexomat test mail";
	fields->hasSubject = true;
	fields->body = "This is a test mail from Vexomat's mail settings.\n"
		"Your flames can go out this way.\n";
	return B_OK;
}

status_t SendTest(const MailAccount& account, const MailPassword& password,
	MailTestResult* result)
{
	const FailureCapture captured;
	*result = MailTestResult();
	MailSettings settings;
	MailFields fields;
	result->status = TestMailFields(account, &settings, &fields, &result->reason);
	if (result->status != B_OK)
		return result->status;
	if (ChosenWay(settings) == SendingWay::MailProgram) {
		result->status = HandOver(fields, settings);
		if (result->status != B_OK)
			result->reason = OneLineReason(captured.Text());
		return result->status;
	}
	if (result->status = CheckWayOfSending(settings); result->status != B_OK) {
		result->reason = OneLineReason(captured.Text());
		return result->status;
	}
	OutgoingMail mail;
	result->status = ComposeMailWith(settings, fields, &mail, &result->reason);
	if (result->status != B_OK)
		return result->status;
	settings.credentials.password = password;
	ServerKey stale;
	TakeUntrustedKey(&stale);	// one an earlier send on this thread met
	result->status = Deliver(mail, settings);
	if (result->status != B_OK) {
		result->reason = OneLineReason(captured.Text());
		ServerKey key;
		if (TakeUntrustedKey(&key)) {
			result->untrustedCertificate = true;
			result->certificate = {MailServerKey(settings.smtpUrl), key.fingerprint, key.pin};
		}
	}
	return result->status;
}

const MailService kService = {ComposeMail, SendMail, SendTest, PostMailNotice};

}	// namespace

extern "C" __attribute__((visibility("default"))) const MailService*
vexomat_mail_service_v4(const MailServiceHost* host)
{
	// Called once, by the loader, which keeps g_mime_init's seeding of the C
	// library's rand from reaching the flame engine's random state (SeedGuard.h).
	SetMailHost(host);
	g_mime_init();
	return &kService;
}
