// The mail kit. This folder is its face, the part linked into the program
// (vexomat_mail); the rest is in folders of their own, one per binary:
//   text/     helpers every part shares, on no library: one clean line per reason
//             (MailReason.h), bounded file reads, the certificate problem, mailto:
//   account/  the account a person sets up: the settings file, the keyring and
//             ~/.netrc, the certificates trusted for the server, the desktop's mail
//             program (MailSettings.h). Linked into the settings program too.
//   service/  the module libvexomat-mail-service.so, loaded on the first Compose or
//             Send: message building (GMime), the transports (libcurl, sendmail, the
//             person's mail program) and desktop notices (GIO).
//
// How a send goes
// ---------------
// BMailMessage (here) keeps the fields and, on Send, loads the service
// (MailServiceLoader.cpp, its rand kept from the service's set-up by the engine's
// SeedGuard.h) and calls it through its one door, the table of MailService.h. The
// service composes and delivers; a failure it meets goes back through the table's
// host to the one failure report (MailFailureReport.h), which cleans the reason
// once and gives that line to standard error, the mail log, the last failure
// (LastMailFailure.h, for the settings window) and the service's desktop notice
// (FailureNotice.h). Nothing here includes a header of service/.
//
// BMailMessage: one outgoing e-mail, built from header fields and a text body and
// handed to the mail service by Send.
// The program relies on AddHeaderField for "To: ", "Subject: ", "Cc: " and "Bcc: ",
// on AddContent with B_ISO1_CONVERSION, on Send returning B_OK only when a server or
// the sendmail program accepted the message, and on CancelAll when it quits. It is
// not a mail reader and keeps no outgoing queue: Send delivers at once or fails.
//
// Settings: the account in $XDG_CONFIG_HOME/vexomat/mail.conf, group [Mail], and
// the VEXOMAT_* variables over it (MailSettings.h), read at each send:
//   Server / VEXOMAT_SMTP_URL      smtp:// or smtps:// server; when unset, sendmail
//   From / VEXOMAT_MAIL_FROM       sender address (From and envelope sender); default
//                                  login at /etc/mailname's domain or the host's FQDN
//   Timeout / VEXOMAT_SMTP_TIMEOUT whole seconds a send may take (default 30)
//   Sendmail / VEXOMAT_SENDMAIL    sendmail program (default /usr/sbin/sendmail)
//   User, CAFile, PinnedKey        the login and the trust in the server's certificate
// A bad value fails the send with its reason. The password comes from the Secret
// Service or a private ~/.netrc; it is never printed.
#pragma once

#include <string>

#include <OutgoingMail.h>
#include <SupportDefs.h>
#include <TextEncoding.h>

// Body conversions of AddContent. B_ISO1_CONVERSION sends the body as ISO-8859-1
// when every character fits, otherwise as UTF-8, so no character is lost.
enum : uint32 {
	B_ISO1_CONVERSION = 0,
};

class BMailMessage {
public:
	BMailMessage() = default;
	BMailMessage(const BMailMessage&) = delete;
	BMailMessage& operator=(const BMailMessage&) = delete;

	// field is "To: ", "Cc: ", "Bcc: " or "Subject: " (the colon and blank may be
	// left out; case does not matter). To, Cc and Bcc take comma-separated address
	// lists ("Name <addr>" forms too); with clobber false a second call adds to the
	// list, with true it replaces it. A value holding CR or LF, an unknown field or
	// a null value is refused; the refusal sticks and Send returns it.
	status_t AddHeaderField(const char* field, const char* value, bool clobber = false);

	// Adds length bytes of text to the body (replaces the body when clobber is
	// true). The text should be UTF-8; bytes that are not are taken as Latin-1.
	status_t AddContent(const char* text, int32 length,
		uint32 encoding = B_ISO1_CONVERSION, bool clobber = false);

	// Builds the message and delivers it on the calling thread, by SMTP when a
	// server is set and by sendmail otherwise, or hands it to the person's own mail
	// program (SendBy, or nothing set up and a mail program on the desktop).
	// Returns B_OK only when the message was accepted (by the mail program, for
	// a hand-over). The flags are accepted for compatibility: every send is
	// immediate and the object stays as it is. Any failure also writes one line
	// naming it to standard error and to the mail log (MailFailureReport.h).
	status_t Send(bool send_now = false, bool remove_when_sent = false);

	// Builds what Send would transmit, without sending it: the envelope and the
	// message text with CRLF line ends. Returns the same refusals as Send.
	status_t Compose(OutgoingMail* mail) const;

	// Cancels the transfer running in any thread and makes every later Send fail
	// at once with B_CANCELED, for the rest of the process. Called when quitting.
	static void CancelAll();

private:
	status_t Refuse(status_t error, std::string reason);
	status_t Build(OutgoingMail* mail, std::string* reason) const;
	struct MailFields Fields() const;

	std::string fTo;
	std::string fCc;
	std::string fBcc;
	std::string fSubject;
	bool fHasSubject = false;
	std::string fBody;
	status_t fError = B_OK;
	std::string fErrorReason;
};
