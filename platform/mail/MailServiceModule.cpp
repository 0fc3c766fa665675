// The mail service module: builds a message with GMime (MailCompose.h) and
// delivers it with libcurl (SMTP) or the sendmail program, with the account of the
// settings file and the variables (MailSettings.h); also sends the settings
// window's test mail. Loaded by the mail kit on the first Compose or Send
// (MailService.h); nothing here runs before that.
#include <gmime/gmime.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "MailCompose.h"
#include "MailKeyring.h"
#include "MailReason.h"
#include "MailService.h"
#include "MailSettings.h"
#include "MailTransport.h"
#include "SmtpAccount.h"

namespace {

const MailServiceHost* sHost = nullptr;

// While a test mail is sent on a thread, that thread's failure reports are
// collected for the settings window instead of going to the program's report.
// A map under a lock, not a thread_local: TLS of a module loaded with dlopen is
// allocated lazily by the dynamic loader, out of sight of the thread sanitizer.
std::mutex sCaptureLock;
std::map<std::thread::id, std::string*> sCaptures;

std::string* CaptureOfThisThread()
{
	const std::lock_guard<std::mutex> hold(sCaptureLock);
	const auto found = sCaptures.find(std::this_thread::get_id());
	return found != sCaptures.end() ? found->second : nullptr;
}

// No Server, and the sendmail program nobody chose is not there: nothing was set up.
bool NoAccount(const MailSettings& settings)
{
	return settings.smtpUrl.empty() && settings.sendmail == MailSettings::kDefaultSendmail
		&& access(settings.sendmail.c_str(), X_OK) != 0;
}

status_t Deliver(const OutgoingMail& mail, MailSettings& settings)
{
	if (NoAccount(settings)) {
		ReportMailFailure("not sent: no mail account is set up, and this computer has no "
			"sendmail program (" + settings.sendmail + "); set up your account in Vexomat "
			"Mail Settings");
		return B_ERROR;
	}
	if (settings.smtpUrl.empty())
		return SendBySendmail(mail, settings);
	FindMailCredentials(&settings, MailCancelled);
	return SendBySmtp(mail, settings);
}

status_t SendMail(const OutgoingMail& mail)
{
	MailSettings settings;
	std::string reason;
	if (!MailSettings::Resolve(&settings, &reason)) {
		ReportMailFailure("not sent: " + reason);
		return B_BAD_VALUE;
	}
	return Deliver(mail, settings);
}

// Collects this thread's failure reports while it lives (see sCaptures).
class ThreadCapture {
public:
	ThreadCapture()
	{
		const std::lock_guard<std::mutex> hold(sCaptureLock);
		sCaptures[std::this_thread::get_id()] = &fText;
	}
	~ThreadCapture()
	{
		const std::lock_guard<std::mutex> hold(sCaptureLock);
		sCaptures.erase(std::this_thread::get_id());
	}
	ThreadCapture(const ThreadCapture&) = delete;
	ThreadCapture& operator=(const ThreadCapture&) = delete;

	const std::string& Text() const { return fText; }

private:
	std::string fText;
};

// The test mail to the account's own sender, composed with the account's settings.
status_t ComposeTestMail(const MailAccount& account, MailSettings* settings,
	OutgoingMail* mail, std::string* reason)
{
	if (!MailSettings::FromAccount(account, MailSettingsFile::DefaultPath(), settings, reason))
		return B_BAD_VALUE;
	MailFields fields;
	if (!MailSenderText(*settings, &fields.to, reason))
		return B_BAD_VALUE;
	fields.subject = "Vexomat test mail";
	fields.hasSubject = true;
	fields.body = "This is a test mail from Vexomat's mail settings.\n"
		"Your flames can go out this way.\n";
	return ComposeMailWith(*settings, fields, mail, reason);
}

status_t SendTest(const MailAccount& account, const MailPassword& password,
	MailTestResult* result)
{
	const ThreadCapture captured;
	*result = MailTestResult();
	MailSettings settings;
	OutgoingMail mail;
	result->status = ComposeTestMail(account, &settings, &mail, &result->reason);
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

const MailService kService = {ComposeMail, SendMail, SendTest};

}	// namespace

// The transports ask the program's cancel flag and report through the program, so
// that a cancel reaches a transfer running here.
bool MailCancelled()
{
	return sHost->cancelled();
}

void ReportMailFailure(const std::string& what)
{
	if (std::string* capture = CaptureOfThisThread(); capture != nullptr)
		*capture += (capture->empty() ? "" : "; ") + what;
	else
		sHost->report(what);
}

extern "C" __attribute__((visibility("default"))) const MailService*
vexomat_mail_service_v2(const MailServiceHost* host)
{
	// Called once, by the loader, which keeps g_mime_init's seeding of the C
	// library's rand from reaching the flame engine's random state.
	sHost = host;
	g_mime_init();
	return &kService;
}
