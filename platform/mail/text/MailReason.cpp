#include "MailReason.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";	// U+FFFD
constexpr char kCut[] = "...";

std::string MoreText(std::size_t count)
{
	return "and " + std::to_string(count) + " more";
}

// The length of the valid UTF-8 sequence at text[at], 0 when there is none (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a code
// point beyond U+10FFFF); *codePoint is what it encodes.
std::size_t SequenceAt(const std::string& text, std::size_t at, char32_t* codePoint)
{
	const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
	const unsigned char lead = byte(at);
	std::size_t length = 0;
	char32_t value = 0;
	char32_t least = 0;
	if (lead < 0x80) {
		*codePoint = lead;
		return 1;
	}
	if ((lead & 0xE0) == 0xC0) {
		length = 2, value = lead & 0x1F, least = 0x80;
	} else if ((lead & 0xF0) == 0xE0) {
		length = 3, value = lead & 0x0F, least = 0x800;
	} else if ((lead & 0xF8) == 0xF0) {
		length = 4, value = lead & 0x07, least = 0x10000;
	} else {
		return 0;
	}
	if (at + length > text.size())
		return 0;
	for (std::size_t i = 1; i < length; i++) {
		if ((byte(at + i) & 0xC0) != 0x80)
			return 0;
		value = (value << 6) | (byte(at + i) & 0x3F);
	}
	if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
		return 0;
	*codePoint = value;
	return length;
}

bool IsControl(char32_t c)
{
	return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// What stands for the character c on the line.
std::string CleanCharacter(const std::string& text, std::size_t at, std::size_t length,
	char32_t c)
{
	if (length == 0)
		return kReplacement;
	if (c == '\n' || c == '\r' || c == '\t')
		return " ";
	if (IsControl(c))
		return kReplacement;
	return text.substr(at, length);
}

// The clean line of text, cut (with "...") when it would pass bound bytes.
std::string CleanLine(const std::string& text, std::size_t bound)
{
	std::string line;
	for (std::size_t at = 0; at < text.size() && line.size() <= bound;) {
		char32_t c = 0;
		const std::size_t length = SequenceAt(text, at, &c);
		line += CleanCharacter(text, at, length, c);
		at += length == 0 ? 1 : length;
	}
	if (line.size() <= bound)
		return line;
	// The line is valid UTF-8 now: a character starts at any byte that does not
	// continue one.
	std::size_t keep = bound - (sizeof kCut - 1);
	while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80)
		keep--;
	line.resize(keep);
	return line + kCut;
}

}	// namespace

std::string JoinedReasons(const std::vector<std::string>& problems, const std::string& separator)
{
	// Room for the tail that counts what was left out.
	const std::size_t room = kMaxReasonBytes - separator.size() - MoreText(problems.size()).size();
	std::string text;
	std::size_t taken = 0;
	for (const std::string& problem : problems) {
		const std::string line = CleanLine(problem, kMaxReasonBytes);
		const std::size_t added = (text.empty() ? 0 : separator.size()) + line.size();
		const bool last = taken + 1 == problems.size();
		if (text.size() + added > (last ? kMaxReasonBytes : room))
			break;
		text += (text.empty() ? "" : separator) + line;
		taken++;
	}
	if (taken == 0 && !problems.empty()) {
		text = CleanLine(problems.front(), problems.size() == 1 ? kMaxReasonBytes : room);
		taken = 1;
	}
	if (taken < problems.size())
		text += separator + MoreText(problems.size() - taken);
	return text;
}

std::string OneLineReason(const std::string& text)
{
	return CleanLine(text, kMaxReasonBytes);
}

std::string QuotedValue(const std::string& value)
{
	std::string text = value.substr(0, 60);
	for (char& c : text) {
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
			c = '?';
	}
	return "\"" + text + (value.size() > 60 ? "...\"" : "\"");
}
