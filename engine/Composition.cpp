#include "Composition.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Expansion.h"
#include "FlameData.h"

namespace {

// A plain flame's pass i is not made when rand() % kPassSpread + 1 < i.
constexpr int kPassSpread = 5;
// A line break inside a paragraph ends the quote block when rand() % 6 is 0.
constexpr int kLineBreakChance = 6;
// Quote blocks that consumed fewer characters than this are dropped.
constexpr std::size_t kSmallestQuote = 11;
// No further pass starts once the message is longer than this many bytes.
constexpr int kLengthStop = 2000;
// An outro is added when rand() % 4 is not 0.
constexpr int kOutroChance = 4;

// Builds the quote block that starts at *position into ruby: newlines standing at
// the position are passed over for good, then characters are consumed up to a blank
// line, a line break chosen one time in six, or the end of the text. Returns the
// number of characters consumed (the kept line breaks included).
std::size_t Quote(const char*& position, BString& ruby)
{
	ruby.SetTo(kQuoteStart);
	while (*position == '\n')
		position++;

	const char* const start = position;
	const char* p = start;
	while (*p != '\0') {
		const std::size_t run = std::strcspn(p, "\n");
		ruby.Append(p, run);
		p += run;
		if (*p == '\0')
			break;
		// A newline: a blank line ends the paragraph, any other line break ends
		// the block one time in six. Neither of those is consumed.
		if (p[1] == '\n')
			break;
		if (std::rand() % kLineBreakChance == 0)
			break;
		ruby.Append(kQuoteLineBreak);
		p++;
	}
	return std::size_t(p - start);
}

}	// namespace

void ComposeFlame(BString& S, int style, const char* target, const char* from,
	int options, const char* flame_text)
{
	const auto f = std::make_unique<FlameData>(style);
	const int caps = options & kOptionCapitals;

	ExpandPhrase(f->GetIntro(), target, from, S, caps);
	if (flame_text == nullptr)
		S.Append(kParagraphBreak);

	const char* position = flame_text;
	BString ruby;
	for (int i = 0;; i++) {
		if (flame_text == nullptr && std::rand() % kPassSpread + 1 < i)
			break;

		const char* const cp = f->GetBody();

		if (flame_text != nullptr) {
			if (*position == '\0')
				break;
			const std::size_t k = Quote(position, ruby);
			if (k == 0)
				break;
			position += k;
			if (cp == nullptr || k < kSmallestQuote)
				continue;
			S.Append(ruby);
			S.Append(kParagraphBreak);
		}

		if (cp != nullptr)
			ExpandPhrase(cp, target, from, S, caps);

		if (S.Length() > kLengthStop)
			break;
	}

	if (std::rand() % kOutroChance != 0) {
		S.Append(kParagraphBreak);
		ExpandPhrase(f->GetOutro(), target, from, S, caps);
	}

	S.Append((options & kOptionPutz) != 0 ? kPutzTrailer : kParagraphBreak);

	ExpandPhrase(f->GetEnd(), target, from, S, caps);

	if ((options & kOptionDisbelief) != 0) {
		BString footnote(kDisbeliefFootnote);
		if (caps != 0)
			footnote.ToUpper();
		S.Append(footnote);
	}
}
