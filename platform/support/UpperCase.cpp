/*
 * Upper-cases a run of bytes in one pass from front to back: ASCII goes through UpperCaseAscii,
 * while other characters are decoded, looked up in the mapping table and encoded again. Bytes that
 * decode to no character are copied one at a time. Counting and writing take the same path, so a
 * call with a null out returns exactly the size that the writing call fills.
 */
#include "UpperCase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "String.h"
#include "UpperCaseTable.inc"

namespace {

// The character at p (before end) and its length in bytes; a length of 0 when the
// bytes there are no UTF-8 character (overlong forms and surrogates included).
struct Decoded {
	char32_t c;
	std::size_t length;
};

Decoded Decode(const unsigned char* p, const unsigned char* end)
{
	const unsigned char lead = p[0];
	std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
	if (length == 0 || lead > 0xF4 || std::size_t(end - p) < length)
		return {0, 0};
	// The mask keeps the payload bits of the lead byte: for C9 90 the length is 2, the mask 0x1F,
	// and 0x09 << 6 | 0x10 gives U+0250.
	char32_t c = lead & (0x7F >> length);
	for (std::size_t n = 1; n < length; n++) {
		if ((p[n] & 0xC0) != 0x80)
			return {0, 0};
		c = (c << 6) | (p[n] & 0x3F);
	}
	// Indexed by length. A value below the smallest for its length is an overlong form, so C0 80
	// is refused instead of being read as NUL.
	constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
	if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
		return {0, 0};
	return {c, length};
}

std::size_t Encode(char32_t c, char* out)
{
	unsigned char bytes[4];
	std::size_t length;
	if (c < 0x80) {
		bytes[0] = static_cast<unsigned char>(c);
		length = 1;
	} else if (c < 0x800) {
		bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
		bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
		length = 2;
	} else if (c < 0x10000) {
		bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
		bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
		bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
		length = 3;
	} else {
		bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
		bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
		bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
		bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
		length = 4;
	}
	if (out != nullptr)
		std::memcpy(out, bytes, length);
	return length;
}

char32_t Capital(char32_t c)
{
	const auto* const end = std::end(kUpperCaseMappings);
	// The binary search needs the table sorted by small; a character without an entry is its own
	// capital.
	const auto* const found = std::lower_bound(std::begin(kUpperCaseMappings), end, c,
		[](const UpperCaseMapping& mapping, char32_t small) { return mapping.small < small; });
	return found != end && found->small == c ? found->capital : c;
}

}	// namespace

std::size_t UpperCaseUtf8(const char* bytes, std::size_t count, char* out)
{
	const auto* p = reinterpret_cast<const unsigned char*>(bytes);
	const auto* const end = p + count;
	std::size_t written = 0;
	while (p != end) {
		if (*p < 0x80) {
			char c = char(*p++);
			UpperCaseAscii(&c, 1);
			if (out != nullptr)
				out[written] = c;
			written++;
			continue;
		}
		const Decoded decoded = Decode(p, end);
		if (decoded.length == 0) {
			if (out != nullptr)
				out[written] = char(*p);
			written++;
			p++;
			continue;
		}
		written += Encode(Capital(decoded.c), out != nullptr ? out + written : nullptr);
		p += decoded.length;
	}
	return written;
}
