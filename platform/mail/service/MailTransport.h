// The ways a composed message leaves this process: SMTP, the sendmail program and
// the hand-over to the person's mail program. Each honours its time-out, returns
// within a tenth of a second or so of a cancel (SendCancelled), and reports its
// own failures (ReportSendFailure, MailHost.h).
#pragma once

#include <string>

#include <SupportDefs.h>

#include "MailSettings.h"
#include "MailtoUrl.h"
#include "OutgoingMail.h"

// SMTP submission through libcurl to settings.smtpUrl.
status_t SendBySmtp(const OutgoingMail& mail, const MailSettings& settings);

// settings.sendmail run as "sendmail -i -f SENDER -- RECIPIENT...", the message on
// its standard input with LF line ends.
status_t SendBySendmail(const OutgoingMail& mail, const MailSettings& settings);

// Hands the message to the person's mail program (MailProgram.h), within timeout
// seconds. parentWindow names the window the portal's dialogs belong to
// ("x11:1a00005"; empty: none). A message whose link would be longer than
// kMaxMailtoBytes is refused whole, as is one that neither route can take.
status_t SendByMailProgram(const MailtoFields& fields, const std::string& parentWindow,
	int timeout);

// localhost, 127.0.0.0/8 and ::1 (a URL's host, IPv6 in brackets or not): the only
// SMTP servers that may be reached without TLS.
bool IsLoopbackHost(std::string host);
