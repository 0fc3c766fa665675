#include "String.h"

#include <cstdint>
#include <cstring>

BString::BString(const char* text)
{
	SetTo(text);
}

BString& BString::operator=(const char* text)
{
	return SetTo(text);
}

BString& BString::SetTo(const char* text)
{
	if (text == nullptr)
		fBytes.clear();
	else
		fBytes.assign(text);
	return *this;
}

BString& BString::Append(char c)
{
	fBytes.push_back(c);
	return *this;
}

BString& BString::Append(const char* text)
{
	if (text != nullptr)
		fBytes.append(text);
	return *this;
}

BString& BString::Append(const char* text, std::size_t length)
{
	if (text != nullptr)
		fBytes.append(text, strnlen(text, length));
	return *this;
}

BString& BString::Append(const BString& other)
{
	fBytes.append(other.fBytes);
	return *this;
}

BString& BString::ToUpperFrom(std::size_t offset)
{
	if (offset < fBytes.size())
		UpperCaseAscii(fBytes.data() + offset, fBytes.size() - offset);
	return *this;
}

void UpperCaseAscii(char* bytes, std::size_t count)
{
	// Eight bytes at a time: in each byte whose low seven bits lie in a to z and
	// whose top bit is clear, set bit 7 of the mask; that bit shifted down to bit 5
	// is the difference between the small and the capital letter. No carry crosses
	// a byte: a seven-bit value plus 0x1f or 0x05 stays below 0x100.
	constexpr std::uint64_t kOnes = 0x0101010101010101ull;
	constexpr std::uint64_t kTops = 0x80 * kOnes;
	char* p = bytes;
	char* const end = bytes + count;
	for (; end - p >= 8; p += 8) {
		std::uint64_t word;
		std::memcpy(&word, p, 8);
		const std::uint64_t low = word & ~kTops;
		const std::uint64_t atLeastA = low + (0x80 - 'a') * kOnes;
		const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;
		const std::uint64_t small = atLeastA & ~pastZ & ~word & kTops;
		word ^= small >> 2;
		std::memcpy(p, &word, 8);
	}
	for (; p != end; p++) {
		const unsigned char c = static_cast<unsigned char>(*p);
		*p = char(unsigned(c - 'a') < 26u ? c - ('a' - 'A') : c);
	}
}

BString& BString::Truncate(std::size_t length)
{
	if (length < fBytes.size())
		fBytes.resize(length);
	return *this;
}
