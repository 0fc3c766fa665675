// Building one message from the composer's fields: the envelope and the text with
// CRLF line ends, by GMime. Callable on its own once g_mime_init has run (the mail
// service does that when it loads).
//
// What leaves here, whatever the fields hold: no header line longer than 998
// bytes, no header from inside a field, no Bcc header, only CRLF line ends, and a
// body that decodes to the given text with each of its line ends (LF, CRLF or a
// lone CR, as a text view shows them) made CRLF. Fields beyond the bounds below
// are refused before GMime parses them; *reason then names the field and why.
#pragma once

#include <cstddef>
#include <string>

#include <SupportDefs.h>

#include "AddressReader.h"
#include "MailService.h"
#include "MailSettings.h"
#include "MailtoUrl.h"
#include "OutgoingMail.h"

// An address list of a thousand long addresses fits.
constexpr std::size_t kMaxAddressFieldBytes = 64 * 1024;
constexpr std::size_t kMaxSubjectBytes = 16 * 1024;
// Far above what a mail server takes; keeps the encoded copy in memory modest.
constexpr std::size_t kMaxBodyBytes = std::size_t(64) << 20;
// Without its CRLF.
constexpr std::size_t kMaxLineBytes = 998;
// So that "RCPT TO:<address>" fits one line.
constexpr std::size_t kMaxEnvelopeAddressBytes = kMaxLineBytes - std::char_traits<char>::length("RCPT TO:<>");

// With the account as the settings file and the variables give it.
status_t ComposeMail(const MailFields& fields, OutgoingMail* mail, std::string* reason);
// With the given account (a test mail from the settings window).
status_t ComposeMailWith(const MailSettings& settings, const MailFields& fields,
	OutgoingMail* mail, std::string* reason);
// The account's From, or the default sender: the login at the mail domain.
bool MailSenderText(const MailSettings& settings, std::string* text, std::string* reason);


// The fields as the person's mail program takes them (MailtoUrl.h): each To, Cc and
// Bcc address read as a send reads it and handed over bare (names and groups
// dropped), the subject and the body as they are. Refuses what a send refuses of
// the address fields, and a message with no recipient.
status_t MailProgramFields(const MailFields& fields, MailtoFields* out, std::string* reason);
