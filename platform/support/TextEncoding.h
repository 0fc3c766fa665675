// Text helpers of the support kit.
// Text views and fields keep their text as valid UTF-8, and the mail kit sends what
// the composer's body shows: to_valid_utf8 turns any bytes (a dropped file, say)
// into valid UTF-8, and the ISO-8859-1 helpers decide how a body goes out. They do
// not guess encodings.
#pragma once

#include <cstddef>
#include <string>

#include <String.h>

// Bytes that already form valid UTF-8 are kept as they are. Every byte that is not
// part of a valid UTF-8 sequence becomes the Latin-1 character of that byte
// (0xE9 becomes "é"), so no byte is lost and the result is always valid UTF-8.
// Overlong forms, surrogates and values above U+10FFFF count as invalid.
BString to_valid_utf8(const char* bytes, std::size_t length);
std::string to_valid_utf8_string(const char* bytes, std::size_t length);

// True when every character of the valid UTF-8 text lies in U+0000..U+00FF.
bool fits_iso_8859_1(const std::string& utf8);

// The ISO-8859-1 bytes of a valid UTF-8 text for which fits_iso_8859_1 holds.
std::string utf8_to_iso_8859_1(const std::string& utf8);
