// OutgoingMail: a message ready for a transport, as BMailMessage::Compose builds it.
// It holds the envelope (sender, and every To, Cc and Bcc recipient) separately from
// the message text, which never names the Bcc recipients.
#pragma once

#include <string>
#include <vector>

struct OutgoingMail {
	std::string sender;	// envelope sender, the From address
	std::vector<std::string> recipients;	// To, then Cc, then Bcc, as typed
	std::string text;	// header and body, every line ending in CRLF
};
