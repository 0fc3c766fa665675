// The mailto: link (RFC 6068) that hands a message to the person's own mail
// program: To in the path, then cc, bcc, subject and body as query fields, every
// byte outside the unreserved set percent-encoded (UTF-8 as it is, byte by byte),
// and every line end of the body, LF, CRLF or a lone CR, as %0D%0A. Nothing in a
// field can then end it, start another field or become an option of a program.
// It does not read addresses: they come already read, one bare address each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the mail program is given: bare addresses, and the text as typed.
struct MailtoFields {
	std::vector<std::string> to;
	std::vector<std::string> cc;
	std::vector<std::string> bcc;
	std::string subject;	// empty: no subject field
	std::string body;	// empty: no body field
};

// The longest link either route takes: xdg-open passes one argument of up to
// 131 071 bytes (the kernel's limit), and the portal refused links past about
// 130 700 bytes. The portal's backend encodes fewer bytes than we do, so our
// length bounds its link too.
constexpr std::size_t kMaxMailtoBytes = 130000;

// The whole link, "mailto:" included.
std::string MailtoUrl(const MailtoFields& fields);
// Its length in bytes, counted without making it.
std::size_t MailtoUrlLength(const MailtoFields& fields);
