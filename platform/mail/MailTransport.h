// The two ways a composed message leaves this process, and what they share: the
// process-wide cancel flag and the one-line failure report on standard error and
// in the mail log.
// Both transports honour the settings' time-out and return within a tenth of a
// second or so of a cancel.
#pragma once

#include <string>

#include <SupportDefs.h>

#include "MailSettings.h"
#include "OutgoingMail.h"

// SMTP submission through libcurl to settings.smtpUrl.
status_t SendBySmtp(const OutgoingMail& mail, const MailSettings& settings);

// settings.sendmail run as "sendmail -i -f SENDER -- RECIPIENT...", the message on
// its standard input with LF line ends.
status_t SendBySendmail(const OutgoingMail& mail, const MailSettings& settings);

// localhost, 127.0.0.0/8 and ::1 (a URL's host, IPv6 in brackets or not): the only
// SMTP servers that may be reached without TLS.
bool IsLoopbackHost(std::string host);

void CancelAllMail();
bool MailCancelled();

// The one report of a failed send: writes "vexomat: mail: <what>" (as one clean line
// of about a thousand bytes at most, MailReason.h) and a newline to standard error, and
// appends the same line after a time stamp to the mail log (MailLogPath, mode
// 0600), where someone who started the program from a menu can read it. The log
// is never waited on (a FIFO or a link there is skipped) and it and mail.log.old
// stay within about a megabyte each. Callers never pass a password, nor a URL with
// credentials in it.
void ReportMailFailure(const std::string& what);

// $XDG_STATE_HOME/vexomat/mail.log, by default ~/.local/state/vexomat/mail.log.
std::string MailLogPath();
