// BString: an owned, growable byte string.
// The flame engine builds every message in one of these: it relies on appending
// characters, texts and other strings, on upper-casing a to z in place (every other
// byte, UTF-8 included, stays as it is), on the length in bytes, and on String()
// always being NUL-terminated. It is not a text class: it knows nothing of encodings.
#pragma once

#include <cstddef>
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
	BString& operator+=(char c) { return Append(c); }
	BString& operator+=(const char* text) { return Append(text); }
	BString& operator+=(const BString& other) { return Append(other); }

	BString& ToUpper();

	int32 Length() const { return int32(fBytes.size()); }
	std::size_t Size() const { return fBytes.size(); }
	const char* String() const { return fBytes.c_str(); }

	bool operator==(const BString& other) const { return fBytes == other.fBytes; }

private:
	std::string fBytes;
};
