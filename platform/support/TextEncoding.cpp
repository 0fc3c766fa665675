/*
 * Turns bytes of unknown encoding into valid UTF-8, converts UTF-8 to Latin-1 and unifies line
 * ends. Input that is already valid UTF-8 keeps its bytes, and a byte that starts no valid
 * sequence is read as Latin-1. Call fits_iso_8859_1() before utf8_to_iso_8859_1(), which does not
 * check its input.
 */
#include "TextEncoding.h"

#include <cstdint>
#include <cstring>

namespace {

// Length of the valid UTF-8 sequence that starts at text[i], or 0 if none does.
std::size_t valid_sequence_length(const unsigned char* text, std::size_t i, std::size_t length)
{
	const unsigned char lead = text[i];
	if (lead < 0x80)
		return 1;

	std::size_t count;
	unsigned char low = 0x80;
	unsigned char high = 0xBF;
	if (lead >= 0xC2 && lead <= 0xDF) {
		count = 2;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		count = 3;
		if (lead == 0xE0)
			low = 0xA0;	// overlong
		else if (lead == 0xED)
			high = 0x9F;	// surrogates
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		count = 4;
		if (lead == 0xF0)
			low = 0x90;	// overlong
		else if (lead == 0xF4)
			high = 0x8F;	// above U+10FFFF
	} else {
		return 0;
	}

	if (length - i < count)
		return 0;
	// Only the second byte can have a narrowed range: E0 80 80 is refused here because 80 is below
	// A0, while E0 A0 80 passes.
	if (text[i + 1] < low || text[i + 1] > high)
		return 0;
	for (std::size_t k = 2; k < count; k++) {
		if (text[i + k] < 0x80 || text[i + k] > 0xBF)
			return 0;
	}
	return count;
}

}	// namespace

std::string to_valid_utf8_string(const char* bytes, std::size_t length)
{
	std::string result;
	if (bytes == nullptr)
		return result;
	result.reserve(length);
	const auto* text = reinterpret_cast<const unsigned char*>(bytes);
	// Valid runs are copied whole; ASCII is skipped over eight bytes at a time.
	std::size_t run = 0;
	std::size_t i = 0;
	while (i < length) {
		std::uint64_t eight;
		// The mask tests the top bit of eight bytes at once, whatever the byte order. Since i
		// stands at the start of a character here, the skip splits none.
		if (length - i >= 8 && (std::memcpy(&eight, text + i, 8), (eight & 0x8080808080808080u) == 0)) {
			i += 8;
			continue;
		}
		const std::size_t count = valid_sequence_length(text, i, length);
		if (count > 0) {
			i += count;
			continue;
		}
		// Only one byte is consumed, so checking resumes at the very next: a lone E9 becomes C3
		// A9, and a cut-off E2 82 becomes two characters.
		result.append(bytes + run, i - run);
		// The byte's Latin-1 character, U+0080..U+00FF, in two bytes.
		result += char(0xC0 | (text[i] >> 6));
		result += char(0x80 | (text[i] & 0x3F));
		run = ++i;
	}
	result.append(bytes + run, i - run);
	return result;
}

BString to_valid_utf8(const char* bytes, std::size_t length)
{
	const std::string text = to_valid_utf8_string(bytes, length);
	BString result;
	result.Append(text.data(), text.size());
	return result;
}

bool fits_iso_8859_1(const std::string& utf8)
{
	for (const char c : utf8) {
		const auto byte = static_cast<unsigned char>(c);
		// In valid UTF-8 only lead bytes C2 and C3 start characters up to U+00FF.
		if (byte >= 0xC4 || (byte >= 0xC0 && byte < 0xC2))
			return false;
	}
	return true;
}

std::string utf8_to_iso_8859_1(const std::string& utf8)
{
	std::string result;
	result.reserve(utf8.size());
	for (std::size_t i = 0; i < utf8.size(); i++) {
		const auto byte = static_cast<unsigned char>(utf8[i]);
		if (byte < 0x80 || i + 1 >= utf8.size()) {
			result += char(byte);
		} else {
			// The lead byte's low two bits become the top two of the result: C3 A9 gives C0 | 29 =
			// E9.
			result += char(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
			i++;
		}
	}
	return result;
}

std::string with_lf_line_ends(std::string text)
{
	std::size_t out = text.find('\r');
	if (out == std::string::npos)
		return text;
	// CR LF shrinks to one byte and nothing grows, so out never passes i and the text can be
	// rewritten in place: "a\r\nb\rc" becomes "a\nb\nc".
	for (std::size_t i = out; i < text.size(); i++) {
		if (text[i] != '\r') {
			text[out++] = text[i];
		} else {
			text[out++] = '\n';
			if (i + 1 < text.size() && text[i + 1] == '\n')
				i++;
		}
	}
	text.resize(out);
	return text;
}
