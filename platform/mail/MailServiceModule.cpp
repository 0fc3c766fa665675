// The mail service module: builds a message with GMime (MailCompose.h) and
// delivers it with libcurl (SMTP) or the sendmail program. Loaded by the mail kit
// on the first Compose or Send (MailService.h); nothing here runs before that.
#include <gmime/gmime.h>

#include "MailCompose.h"
#include "MailService.h"
#include "MailSettings.h"
#include "MailTransport.h"

namespace {

const MailServiceHost* sHost = nullptr;

status_t send_mail(const OutgoingMail& mail)
{
	const MailSettings settings = MailSettings::FromEnvironment();
	if (!settings.smtpUrl.empty())
		return send_by_smtp(mail, settings);
	return send_by_sendmail(mail, settings);
}

const MailService kService = {compose_mail, send_mail};

}	// namespace

// The transports ask the program's cancel flag and report through the program, so
// that a cancel reaches a transfer running here.
bool mail_cancelled()
{
	return sHost->cancelled();
}

void report_mail_failure(const std::string& what)
{
	sHost->report(what);
}

extern "C" __attribute__((visibility("default"))) const MailService*
vexomat_mail_service_v1(const MailServiceHost* host)
{
	// Called once, by the loader, which keeps g_mime_init's seeding of the C
	// library's rand from reaching the flame engine's random state.
	sHost = host;
	g_mime_init();
	return &kService;
}
