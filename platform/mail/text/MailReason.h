// The text helpers, a folder of the mail kit (tour: ../MailMessage.h): what every
// part shares and that needs no library. MailReason (here) makes every reason one
// clean line; BoundedFile reads the account's files without waiting on them;
// CertificateProblem reads an untrusted certificate out of a reason; MailAddressText
// splits and joins the From a window shows; MailtoUrl builds mailto: links;
// MailStatePath says where the kit keeps its log; GLibOwners.h owns what GLib hands
// over, for the parts that use GLib.
//
// A reason of a mail failure as a person reads it: one clean line of at most about
// a thousand bytes, however many problems there were or however long what a server
// or a file said. A list of problems keeps its first ones and says how many more.
// Clean means fit for a terminal, a log and a desktop notification alike: valid
// UTF-8 without control characters, whoever wrote the bytes (a server, a file).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t kMaxReasonBytes = 1000;

// The problems joined by separator, as many whole ones as fit, then "and N more".
std::string JoinedReasons(const std::vector<std::string>& problems,
	const std::string& separator = "; ");

// text as one clean line: line breaks and tabs become blanks, every other control
// character (C0, DEL, C1) and every byte that is not part of valid UTF-8 becomes
// U+FFFD, and the line is cut to kMaxReasonBytes at a character's boundary, with
// "..." where it was cut. A line that is clean already comes back as it is.
std::string OneLineReason(const std::string& text);

// A value as a reason quotes it: in double quotes, its first 60 bytes ("..." after
// them when there were more), each control character as "?".
std::string QuotedValue(const std::string& value);
