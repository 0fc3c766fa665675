// BString: an owned, growable byte string.
// The flame engine builds every message in one of these: it relies on appending
// characters, texts, runs of bytes and other strings, on upper-casing from some
// offset on (every letter with a simple upper-case mapping, UpperCase.h; a to z as
// ever, and bytes that are no UTF-8 as they are), on cutting it back to a length,
// on setting room aside for a long text, on the length in bytes, and on String()
// always being NUL-terminated. It is not a text class: upper-casing is all it
// knows of UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "SupportDefs.h"

class BString {
public:
	BString() = default;
	explicit BString(const char* text);
	BString(const BString&) = default;
	BString(BString&&) noexcept = default;
	BString& operator=(const BString&) = default;
	BString& operator=(BString&&) noexcept = default;
	BString& operator=(const char* text);

	BString& SetTo(const char* text);
	BString& Append(char c);
	BString& Append(const char* text);
	BString& Append(const char* text, std::size_t length);
	BString& Append(const BString& other);
	// Exactly count bytes, NULs included; Append(text, length) stops at a NUL.
	BString& AppendBytes(const char* bytes, std::size_t count)
	{
		fBytes.append(bytes, count);
		return *this;
	}
	BString& operator+=(char c) { return Append(c); }
	BString& operator+=(const char* text) { return Append(text); }
	BString& operator+=(const BString& other) { return Append(other); }

	BString& ToUpper() { return ToUpperFrom(0); }
	// Upper-cases the bytes from offset on; those before it keep their case.
	BString& ToUpperFrom(std::size_t offset);
	BString& Truncate(std::size_t length);

	int32 Length() const { return int32(fBytes.size()); }
	std::size_t Size() const { return fBytes.size(); }
	// Room for capacity bytes, so that appending up to there copies nothing.
	void Reserve(std::size_t capacity) { fBytes.reserve(capacity); }
	const char* String() const { return fBytes.c_str(); }

	bool operator==(const BString& other) const { return fBytes == other.fBytes; }

private:
	std::string fBytes;
};

// The ASCII part of BString's upper-casing, for other byte buffers: a to z become
// A to Z, every other byte stays as it is. True when every byte was ASCII, so
// that there is nothing more to upper-case (UpperCase.h).
inline bool UpperCaseAscii(char* bytes, std::size_t count)
{
	// Eight bytes at a time: in each byte whose low seven bits lie in a to z and
	// whose top bit is clear, set bit 7 of the mask; that bit shifted down to bit 5
	// is the difference between the small and the capital letter. No carry crosses
	// a byte: a seven-bit value plus 0x1f or 0x05 stays below 0x100.
	constexpr std::uint64_t kOnes = 0x0101010101010101ull;
	constexpr std::uint64_t kTops = 0x80 * kOnes;
	char* p = bytes;
	char* const end = bytes + count;
	std::uint64_t tops = 0;
	for (; end - p >= 8; p += 8) {
		std::uint64_t word;
		std::memcpy(&word, p, 8);
		tops |= word;
		const std::uint64_t low = word & ~kTops;
		const std::uint64_t atLeastA = low + (0x80 - 'a') * kOnes;
		const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;
		const std::uint64_t small = atLeastA & ~pastZ & ~word & kTops;
		word ^= small >> 2;
		std::memcpy(p, &word, 8);
	}
	for (; p != end; p++) {
		const unsigned char c = static_cast<unsigned char>(*p);
		tops |= c;
		*p = char(unsigned(c - 'a') < 26u ? c - ('a' - 'A') : c);
	}
	return (tops & kTops) == 0;
}
