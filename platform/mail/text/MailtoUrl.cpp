/*
 * Writes a mailto: link through templates that take the output as a parameter: LinkText collects
 * the characters, LinkLength only counts them. Both public functions run the same AddLink, so the
 * length always agrees with the link that would be made. An output type needs Add for one
 * character and for a C string.
 */
#include "MailtoUrl.h"

namespace {

bool IsUnreserved(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
		|| c == '-' || c == '.' || c == '_' || c == '~';
}

// Where a link is written: into a string, or only counted, so that a message far
// past the limit is measured without being copied three times over.
class LinkText {
public:
	void Add(char c) { fText += c; }
	void Add(const char* text) { fText += text; }
	std::string Take() { return std::move(fText); }

private:
	std::string fText;
};

class LinkLength {
public:
	void Add(char) { fLength++; }
	void Add(const char* text) { fLength += std::char_traits<char>::length(text); }
	std::size_t Length() const { return fLength; }

private:
	std::size_t fLength = 0;
};

template<typename Out>
void AddEncoded(Out& out, const std::string& text, bool crlfLineEnds)
{
	static constexpr char kHex[] = "0123456789ABCDEF";
	for (std::size_t i = 0; i < text.size(); i++) {
		const auto byte = static_cast<unsigned char>(text[i]);
		if (crlfLineEnds && (byte == '\r' || byte == '\n')) {
			// Every line end as CRLF, as RFC 6068 wants a body's line breaks.
			out.Add("%0D%0A");
			// The LF of a CRLF is skipped, so the pair gives one line break and not two.
			if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
				i++;
		} else if (IsUnreserved(byte)) {
			out.Add(char(byte));
		} else {
			out.Add('%');
			// High half first: "@" is 0x40 and becomes %40.
			out.Add(kHex[byte >> 4]);
			out.Add(kHex[byte & 0xF]);
		}
	}
}

template<typename Out>
void AddList(Out& out, const std::vector<std::string>& addresses)
{
	for (std::size_t i = 0; i < addresses.size(); i++) {
		// This comma is written as it is and separates addresses; one inside an address becomes
		// %2C.
		if (i > 0)
			out.Add(',');
		AddEncoded(out, addresses[i], false);
	}
}

template<typename Out>
void AddLink(Out& out, const MailtoFields& fields)
{
	out.Add("mailto:");
	AddList(out, fields.to);
	// The first field present follows "?", each later one "&", whichever fields are left out.
	char separator = '?';
	const auto start = [&](const char* name) {
		out.Add(separator);
		out.Add(name);
		out.Add('=');
		separator = '&';
	};
	if (!fields.cc.empty()) {
		start("cc");
		AddList(out, fields.cc);
	}
	if (!fields.bcc.empty()) {
		start("bcc");
		AddList(out, fields.bcc);
	}
	if (!fields.subject.empty()) {
		start("subject");
		AddEncoded(out, fields.subject, false);
	}
	if (!fields.body.empty()) {
		start("body");
		AddEncoded(out, fields.body, true);
	}
}

}	// namespace

std::string MailtoUrl(const MailtoFields& fields)
{
	LinkText out;
	AddLink(out, fields);
	return out.Take();
}

std::size_t MailtoUrlLength(const MailtoFields& fields)
{
	LinkLength out;
	AddLink(out, fields);
	return out.Length();
}
