/*
 * Turns each Latin-1 byte into the UTF-8 form of its code point: 0xe9 becomes 0xc3 0xa9.
 */
#include "DroppedText.h"

namespace display {

std::string Latin1ToUtf8(std::string_view bytes)
{
	std::string text;
	text.reserve(bytes.size());
	for (const char c : bytes) {
		const auto byte = static_cast<unsigned char>(c);
		if (byte < 0x80) {
			text += c;
		} else {
			text += char(0xc0 | (byte >> 6));
			text += char(0x80 | (byte & 0x3f));
		}
	}
	return text;
}

}
