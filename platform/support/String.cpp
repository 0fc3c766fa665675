/*
 * Fills, extends, upper-cases and cuts back the byte string in fBytes, returning the string itself
 * so that calls can be chained; a null text clears it in SetTo and adds nothing in Append.
 */
#include "String.h"

#include <cstring>

#include "UpperCase.h"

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
	if (offset >= fBytes.size())
		return *this;
	const char* const from = fBytes.data() + offset;
	const std::size_t count = fBytes.size() - offset;
	// The ASCII pass works in place and keeps the size, so from stays valid for the calls below.
	if (UpperCaseAscii(fBytes.data() + offset, count))
		return *this;
	// A capital may take another number of bytes, so the first call only counts and the second
	// fills a separate buffer.
	std::string upper(UpperCaseUtf8(from, count, nullptr), '\0');
	UpperCaseUtf8(from, count, upper.data());
	fBytes.replace(offset, count, upper);
	return *this;
}

BString& BString::Truncate(std::size_t length)
{
	if (length < fBytes.size())
		fBytes.resize(length);
	return *this;
}
