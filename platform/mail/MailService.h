// The mail service: the half of the mail kit that needs GMime and libcurl.
// It is a module of its own (libvexomat-mail-service.so, in lib/vexomat/modules/ beside the
// program's bin/), loaded on the first Compose or Send, so that a program that
// never sends mail never loads those libraries and their dependencies — they cost
// more start-up time and memory than the rest of the program. BMailMessage keeps
// the fields and the sticky refusals; the service builds and delivers.
#pragma once

#include <string>

#include <SupportDefs.h>

#include "MailSettings.h"
#include "MailTestResult.h"
#include "OutgoingMail.h"

// What BMailMessage collected, already checked for line breaks and made valid UTF-8.
struct MailFields {
	std::string to;
	std::string cc;
	std::string bcc;
	std::string subject;
	bool hasSubject = false;
	std::string body;
	// The window the send was asked from, as the desktop portal names a parent
	// ("x11:1a00005"; empty: none), for the mail program's hand-over.
	std::string parentWindow;
};

// What the program lends the service: the process-wide cancel flag and the one-line
// failure report, so that both stay one for the whole process.
struct MailServiceHost {
	bool (*cancelled)();
	void (*report)(const std::string& what);
};

struct MailService {
	// Builds the message: the envelope and the text with CRLF line ends. On failure
	// *reason says why, for the failure report.
	status_t (*compose)(const MailFields& fields, OutgoingMail* mail, std::string* reason);
	// Builds and delivers the message by SMTP or sendmail, or hands it to the
	// person's mail program, as the settings file and the environment say (and, with
	// nothing set up, as the desktop offers); reports its own failures.
	status_t (*send)(const MailFields& fields);
	// Sends a test mail by the given account (MailTest.h), collecting its reasons.
	status_t (*test)(const MailAccount& account, const MailPassword& password,
		MailTestResult* result);
	// Posts a failure's reason as a desktop notification (FailureNotice.h); returns
	// at once.
	void (*postNotice)(const char* reason);
};

// The module's one entry point, looked up by name: the table is its only door.
#define VEXOMAT_MAIL_SERVICE_ENTRY "vexomat_mail_service_v4"
extern "C" const MailService* vexomat_mail_service_v4(const MailServiceHost* host);

// Program side: the loaded service, or null (with *error saying why) when the module
// cannot be loaded. Loads it on the first call; thread-safe.
const MailService* LoadedMailService(std::string* error);
