/*
 * Shortens failure texts to kMaxReasonBytes without splitting a UTF-8 character. JoinedReasons
 * adds whole problems while they fit and falls back to OneLineReason when even the first is too
 * long.
 */
#include "MailReason.h"

namespace {

// The longest start of text of at most size bytes that ends between characters.
std::size_t CharacterBoundary(const std::string& text, std::size_t size)
{
	if (size >= text.size())
		return text.size();
	// Bytes of the form 10xxxxxx continue a character: for "é" (C3 A9) a size of 1 steps back to
	// 0.
	while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
		size--;
	return size;
}

std::string MoreText(std::size_t count)
{
	return "and " + std::to_string(count) + " more";
}

}	// namespace

std::string JoinedReasons(const std::vector<std::string>& problems, const std::string& separator)
{
	// Room for the tail that counts what was left out.
	const std::size_t room = kMaxReasonBytes - separator.size() - MoreText(problems.size()).size();
	std::string text;
	std::size_t taken = 0;
	for (const std::string& problem : problems) {
		const std::size_t added = (text.empty() ? 0 : separator.size()) + problem.size();
		// When all the others were taken, the last problem needs no tail and may fill the whole
		// limit. With three problems and "; ", room is 1000 - 2 - 10 = 988.
		const bool last = taken + 1 == problems.size();
		if (text.size() + added > (last ? kMaxReasonBytes : room))
			break;
		text += (text.empty() ? "" : separator) + problem;
		taken++;
	}
	if (taken == 0 && !problems.empty()) {
		const std::string& first = problems.front();
		// The 3 bytes held back are for the dots, so the tail still fits after them.
		text = OneLineReason(first.substr(0, CharacterBoundary(first, room - 3))) + "...";
		taken = 1;
	}
	if (taken < problems.size())
		text += separator + MoreText(problems.size() - taken);
	return text;
}

std::string OneLineReason(const std::string& text)
{
	std::string line;
	const std::size_t keep = text.size() > kMaxReasonBytes
		? CharacterBoundary(text, kMaxReasonBytes - 3) : text.size();
	line.reserve(keep + 3);
	for (std::size_t i = 0; i < keep; i++)
		line += (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
	if (keep < text.size())
		line += "...";
	return line;
}
