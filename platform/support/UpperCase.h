// Upper-casing of UTF-8 text, for BString and the other texts a flame is built in.
// Every character that Unicode gives a simple upper-case mapping (one character
// for one, from the table the build writes from the Unicode character database)
// becomes its capital, so a book in German or Greek shouts too; a to z become A to
// Z exactly as UpperCaseAscii makes them. A byte that does not begin a UTF-8
// character stays as it is. A capital may take more or fewer bytes than its small
// letter (U+0250 takes two, its capital U+2C6F three), so the text may change size.
#pragma once

#include <cstddef>

// Writes the upper-cased count bytes at bytes to out and returns how many bytes it
// wrote; with a null out it only counts them. out never overlaps bytes. Text that
// UpperCaseAscii (String.h) found all ASCII needs nothing more.
std::size_t UpperCaseUtf8(const char* bytes, std::size_t count, char* out);
