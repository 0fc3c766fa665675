// The one report of a failed send, for the whole process (the mail service reports
// through it too, MailService.h's host), and the process-wide cancel flag.
#pragma once

#include <string>

void CancelAllMail();
bool MailCancelled();

// Writes "vexomat: mail: <what>" (as one clean line of about a thousand bytes at
// most, MailReason.h) and a newline to standard error, appends the same line after
// a time stamp to the mail log (MailLogPath, mode 0600), where someone who started
// the program from a menu can read it, and hands it on as the last failure and the
// desktop notice (FailureNotice.h), unless sending was cancelled because the
// program quits. The log is never waited on (a FIFO or a link there is skipped)
// and it and mail.log.old stay within about a megabyte each. Callers never pass a
// password, nor a URL with credentials in it.
void ReportMailFailure(const std::string& what);

// $XDG_STATE_HOME/vexomat/mail.log, by default ~/.local/state/vexomat/mail.log.
std::string MailLogPath();
