// Fuzzes the building of one mail from any To, Subject, Cc, Bcc and body bytes, the
// way the composer hands them over (the header fields as C strings, the body with
// its length). The input is the five fields in that order, each of the first four
// ended by a NUL; the body is the rest and may hold NULs itself.
//
// Besides the sanitizers' findings (a recursion too deep for the stack among
// them) it checks every message built: only CRLF line ends, no NUL, no line over
// 998 bytes; only the header fields the kit writes, each at most once, none named
// Bcc, none from inside a field; and a body that decodes to the text given, its
// line ends made LF as the text view shows them. A refusal must say why.
#include <gmime/gmime.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <MailCompose.h>
#include <TextEncoding.h>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& message)
{
	std::fprintf(stderr, "mail building: %s\n--- message (%zu bytes) ---\n%.4000s\n", what,
		message.size(), message.c_str());
	std::abort();
}

std::string Lower(std::string text)
{
	for (char& c : text)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

// The header fields, folded lines joined: lower-case name and value.
std::vector<std::pair<std::string, std::string>> HeaderFields(const std::string& header,
	const std::string& message)
{
	std::vector<std::pair<std::string, std::string>> fields;
	std::size_t start = 0;
	while (start < header.size()) {
		const std::size_t end = header.find("\r\n", start);
		const std::string line = header.substr(start, end - start);
		start = end + 2;
		if (line[0] == ' ' || line[0] == '\t') {
			if (fields.empty())
				Fail("the message starts with a folded line", message);
			fields.back().second += line;
			continue;
		}
		const std::size_t colon = line.find(':');
		if (colon == std::string::npos || colon == 0)
			Fail("a header line that is no field", message);
		fields.emplace_back(Lower(line.substr(0, colon)), line.substr(colon + 1));
	}
	return fields;
}

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

// Quoted-printable decoded, hard line breaks as LF.
std::string DecodeQuotedPrintable(const std::string& body, const std::string& message)
{
	std::string decoded;
	for (std::size_t i = 0; i < body.size(); i++) {
		if (body.compare(i, 2, "\r\n") == 0) {
			decoded += '\n';
			i++;
		} else if (body[i] != '=') {
			decoded += body[i];
		} else if (body.compare(i + 1, 2, "\r\n") == 0) {
			i += 2;
		} else {
			const int high = i + 2 < body.size() ? HexValue(body[i + 1]) : -1;
			const int low = i + 2 < body.size() ? HexValue(body[i + 2]) : -1;
			if (high < 0 || low < 0)
				Fail("a broken quoted-printable escape", message);
			decoded += char(high * 16 + low);
			i += 2;
		}
	}
	return decoded;
}

std::string Latin1ToUtf8(const std::string& bytes)
{
	std::string text;
	for (const char c : bytes) {
		const auto byte = static_cast<unsigned char>(c);
		if (byte < 0x80) {
			text += c;
		} else {
			text += char(0xC0 | (byte >> 6));
			text += char(0x80 | (byte & 0x3F));
		}
	}
	return text;
}

void Check(const MailFields& fields, const std::string& message)
{
	for (std::size_t i = 0; i < message.size(); i++) {
		if (message[i] == '\0')
			Fail("a NUL", message);
		if (message[i] == '\r' && (i + 1 == message.size() || message[i + 1] != '\n'))
			Fail("a bare CR", message);
		if (message[i] == '\n' && (i == 0 || message[i - 1] != '\r'))
			Fail("a bare LF", message);
	}
	for (std::size_t start = 0; start < message.size();) {
		const std::size_t end = message.find("\r\n", start);
		if (end == std::string::npos)
			Fail("the message does not end in CRLF", message);
		if (end - start > kMaxLineBytes)
			Fail("a line over 998 bytes", message);
		start = end + 2;
	}

	const std::size_t headerEnd = message.find("\r\n\r\n");
	if (headerEnd == std::string::npos)
		Fail("no end of the header", message);
	static const std::set<std::string> kWritten = {"date", "from", "to", "cc", "subject",
		"message-id", "mime-version", "content-type", "content-transfer-encoding"};
	std::set<std::string> seen;
	std::string contentType;
	for (const auto& [name, value] : HeaderFields(message.substr(0, headerEnd + 2), message)) {
		if (kWritten.count(name) == 0)
			Fail(name == "bcc" ? "a Bcc header" : "a header field the kit does not write",
				message);
		if (!seen.insert(name).second)
			Fail("a header field twice", message);
		if (name == "content-type")
			contentType = Lower(value);
	}
	if ((seen.count("to") != 0) != !fields.to.empty()
		|| (seen.count("cc") != 0) != !fields.cc.empty()
		|| (seen.count("subject") != 0) != !fields.subject.empty())
		Fail("the To, Cc or Subject field is missing or comes from nowhere", message);

	const std::string bytes = DecodeQuotedPrintable(message.substr(headerEnd + 4), message);
	std::string decoded;
	if (contentType.find("charset=iso-8859-1") != std::string::npos)
		decoded = Latin1ToUtf8(bytes);
	else if (contentType.find("charset=utf-8") != std::string::npos)
		decoded = bytes;
	else
		Fail("no charset the kit writes", message);
	if (decoded != with_lf_line_ends(fields.body))
		Fail("the body does not decode to the text given", message);
}

}	// namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	setenv("VEXOMAT_MAIL_FROM", "Flame Sender <sender@example.invalid>", 1);
	g_mime_init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* bytes = reinterpret_cast<const char*>(data);
	std::string header[4];	// To, Subject, Cc, Bcc
	std::size_t at = 0;
	for (std::string& field : header) {
		const void* nul = std::memchr(bytes + at, '\0', size - at);
		const std::size_t end = nul != nullptr ? std::size_t(static_cast<const char*>(nul) - bytes)
			: size;
		field.assign(bytes + at, end - at);
		at = end < size ? end + 1 : size;
	}

	// As BMailMessage takes the fields: a line break in a header field is refused
	// there, and every text is made valid UTF-8.
	for (const std::string& field : header) {
		if (field.find_first_of("\r\n") != std::string::npos)
			return 0;
	}
	MailFields fields;
	fields.to = to_valid_utf8_string(header[0].data(), header[0].size());
	fields.subject = to_valid_utf8_string(header[1].data(), header[1].size());
	fields.hasSubject = !fields.subject.empty();
	fields.cc = to_valid_utf8_string(header[2].data(), header[2].size());
	fields.bcc = to_valid_utf8_string(header[3].data(), header[3].size());
	fields.body = to_valid_utf8_string(bytes + at, size - at);

	OutgoingMail mail;
	std::string reason;
	if (ComposeMail(fields, &mail, &reason) != B_OK) {
		if (reason.empty())
			Fail("a refusal without a reason", mail.text);
		return 0;
	}
	if (mail.recipients.empty())
		Fail("a message without a recipient", mail.text);
	Check(fields, mail.text);
	return 0;
}
