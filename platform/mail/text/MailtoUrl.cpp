#include "MailtoUrl.h"

namespace {

bool IsUnreserved(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
		|| c == '-' || c == '.' || c == '_' || c == '~';
}

// Every line end as CRLF, as RFC 6068 wants a body's line breaks.
std::string WithCrlfLineEnds(const std::string& text)
{
	std::string result;
	result.reserve(text.size());
	for (std::size_t i = 0; i < text.size(); i++) {
		if (text[i] == '\r' || text[i] == '\n') {
			result += "\r\n";
			if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
				i++;
		} else {
			result += text[i];
		}
	}
	return result;
}

std::string EncodedList(const std::vector<std::string>& addresses)
{
	std::string list;
	for (const std::string& address : addresses)
		list += (list.empty() ? "" : ",") + PercentEncoded(address);
	return list;
}

}	// namespace

std::string PercentEncoded(const std::string& text)
{
	static constexpr char kHex[] = "0123456789ABCDEF";
	std::string encoded;
	encoded.reserve(text.size() * 3);
	for (const char c : text) {
		const auto byte = static_cast<unsigned char>(c);
		if (IsUnreserved(byte)) {
			encoded += c;
		} else {
			encoded += '%';
			encoded += kHex[byte >> 4];
			encoded += kHex[byte & 0xF];
		}
	}
	return encoded;
}

std::string MailtoUrl(const MailtoFields& fields)
{
	std::string url = "mailto:" + EncodedList(fields.to);
	char separator = '?';
	const auto add = [&](const char* name, const std::string& encoded) {
		if (encoded.empty())
			return;
		url += separator;
		url += name;
		url += '=';
		url += encoded;
		separator = '&';
	};
	add("cc", EncodedList(fields.cc));
	add("bcc", EncodedList(fields.bcc));
	add("subject", PercentEncoded(fields.subject));
	add("body", PercentEncoded(WithCrlfLineEnds(fields.body)));
	return url;
}
