// Composition of one flame: an intro, two to six bodies (or, for a reply, quote
// blocks of the text being answered, each followed by a body), an outro three times
// in four, the trailer, the end and the footnote that the options ask for.
// The random draws come in one fixed order, so a seeded source gives the same flame
// every time. The phrases come from the request's book (PhraseBook.h), the built-in
// one unless it names another. It does not show the text anywhere; the caller hands it on.
//
// The composition is written once, for any random source (RandomSource.h) and any
// text to build in. A text offers Size(), Append(char), Append(const char*) for a
// NUL-terminated text, AppendBytes(bytes, count), Truncate(size), Reserve(size) and
// ToUpperFrom(offset) (a to z only). BString is the program's; the library builds
// in memory it hands to its caller.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <String.h>

#include "Expansion.h"
#include "FlameData.h"
#include "PhraseBook.h"
#include "RandomSource.h"

// Bits of a flame request's options.
enum FlameOptions : int {
	kOptionDisbelief = 1,
	kOptionPutz = 2,
	kOptionCapitals = 4,
};

// Fixed texts of a flame.
inline constexpr char kParagraphBreak[] = "\n\n";
inline constexpr char kQuoteStart[] = "\n\n> ";
inline constexpr char kQuoteLineBreak[] = "\n> ";
inline constexpr char kPutzTrailer[] = "\n\n...PUTZ!\n\n";
inline constexpr char kDisbeliefFootnote[] = "\n...shaking his head in disbelief.";

// One flame request, apart from the text it answers.
struct FlameRequest {
	int style;
	FlameNames names;
	int options;
	const PhraseBook* book = &kBuiltInBook;
};

// The text a reply answers. It ends at its first NUL byte, or at end, whichever
// comes first; a null end means that only the NUL ends it.
struct ReplyText {
	const char* begin;
	const char* end;
};

namespace composition {

// A plain flame's pass i is not made when random() % kPassSpread + 1 < i.
inline constexpr int kPassSpread = 5;
// A line break inside a paragraph ends the quote block when random() % 6 is 0.
inline constexpr int kLineBreakChance = 6;
// Quote blocks that consumed fewer characters than this are dropped.
inline constexpr std::size_t kSmallestQuote = 11;
// No further pass starts once the message is longer than this many bytes.
inline constexpr std::size_t kLengthStop = 2000;
// An outro is added when random() % 4 is not 0.
inline constexpr int kOutroChance = 4;

// The first newline or NUL in [p, end), or end; with a null end the first newline
// or the terminating NUL. A bounded text is read a few pages at a time, both
// searches over the same page while it is in the cache, and never further than
// the next line end.
inline const char* LineEnd(const char* p, const char* end)
{
	if (end == nullptr)
		return strchrnul(p, '\n');
	constexpr std::size_t kStretch = 16384;
	while (p != end) {
		const std::size_t stretch = std::min(std::size_t(end - p), kStretch);
		const void* const newline = std::memchr(p, '\n', stretch);
		const std::size_t before = newline != nullptr
			? std::size_t(static_cast<const char*>(newline) - p) : stretch;
		// A newline in the stretch makes before, and so run, shorter than it.
		const std::size_t run = strnlen(p, before);
		if (run < stretch)
			return p + run;
		p += stretch;
	}
	return end;
}

inline bool AtEnd(const char* p, const char* end)
{
	return p == end || *p == '\0';
}

// How much a message may still grow after a long quoted run: the bodies, outro and
// end that follow, with their names. Only a hint for the room set aside, so that a
// message holding one huge quote is not copied again to grow by a few bytes.
inline std::size_t RoomAfterQuote(const FlameNames& names)
{
	const std::size_t name = std::strlen(names.target) + std::strlen(names.from)
		+ 4 * std::size_t(names.titles > 0 ? names.titles : 0);
	return 4096 + 16 * name;
}

// Appends the quote block that starts at position to S and returns the number of
// characters it consumed (the kept line breaks included): newlines standing at the
// position are passed over for good, then characters are consumed up to a blank
// line, a line break chosen one time in six, or the end of the text.
template <class Text, class Random>
std::size_t Quote(Text& S, const char*& position, const char* end, const FlameNames& names,
	Random& random)
{
	S.AppendBytes(kQuoteStart, sizeof kQuoteStart - 1);
	while (position != end && *position == '\n')
		position++;

	const char* p = position;
	for (;;) {
		const char* const lineEnd = LineEnd(p, end);
		const std::size_t run = std::size_t(lineEnd - p);
		if (run > 65536)
			S.Reserve(S.Size() + run + RoomAfterQuote(names));
		S.AppendBytes(p, run);
		p = lineEnd;
		if (AtEnd(p, end))
			break;
		// A newline: a blank line ends the paragraph, any other line break ends
		// the block one time in six. Neither of those is consumed.
		if (p + 1 != end && p[1] == '\n')
			break;
		if (random() % kLineBreakChance == 0)
			break;
		S.AppendBytes(kQuoteLineBreak, sizeof kQuoteLineBreak - 1);
		p++;
	}
	return std::size_t(p - position);
}

// The bodies of a plain flame: pass i is made unless random() % 5 + 1 < i, so
// passes 0 and 1 always are; a repeated body uses up its pass.
template <class Text, class Random>
void PlainBodies(Text& S, FlameData& f, const FlameNames& names, const PhraseBook& book,
	int caps, Random& random)
{
	for (int i = 0; random() % kPassSpread + 1 >= i; i++) {
		if (const char* const cp = f.GetBody(random))
			ExpandPhrase(cp, names, book, S, caps, random);
		if (S.Size() > kLengthStop)
			break;
	}
}

// The quote blocks of a reply, each answered by a body. The body is drawn before
// the block is quoted, even in the pass that finds nothing left to quote.
template <class Text, class Random>
void ReplyBodies(Text& S, FlameData& f, const ReplyText& text, const FlameNames& names,
	const PhraseBook& book, int caps, Random& random)
{
	const char* position = text.begin;
	for (;;) {
		const char* const cp = f.GetBody(random);
		if (AtEnd(position, text.end))
			break;
		// The block goes straight into S and is taken out again when it is
		// dropped: the text is copied once, where it stays.
		const std::size_t before = S.Size();
		const std::size_t k = Quote(S, position, text.end, names, random);
		if (k == 0) {
			S.Truncate(before);
			break;
		}
		position += k;
		if (cp == nullptr || k < kSmallestQuote) {
			S.Truncate(before);
			continue;
		}
		S.AppendBytes(kParagraphBreak, 2);
		ExpandPhrase(cp, names, book, S, caps, random);
		if (S.Size() > kLengthStop)
			break;
	}
}

}	// namespace composition

// Appends one flame to S, drawing from random. text is the text to answer, or
// null for a plain flame; it is only read, and only as far as the reply quotes.
template <class Text, class Random>
void ComposeFlame(Text& S, const FlameRequest& request, const ReplyText* text, Random& random)
{
	using namespace composition;

	const PhraseBook& book = *request.book;
	FlameData f(request.style, book);
	const FlameNames& names = request.names;
	const int caps = request.options & kOptionCapitals;

	ExpandPhrase(f.GetIntro(random), names, book, S, caps, random);
	if (text == nullptr) {
		S.AppendBytes(kParagraphBreak, 2);
		PlainBodies(S, f, names, book, caps, random);
	} else {
		ReplyBodies(S, f, *text, names, book, caps, random);
	}

	if (random() % kOutroChance != 0) {
		S.AppendBytes(kParagraphBreak, 2);
		ExpandPhrase(f.GetOutro(random), names, book, S, caps, random);
	}

	if ((request.options & kOptionPutz) != 0)
		S.AppendBytes(kPutzTrailer, sizeof kPutzTrailer - 1);
	else
		S.AppendBytes(kParagraphBreak, 2);

	ExpandPhrase(f.GetEnd(random), names, book, S, caps, random);

	if ((request.options & kOptionDisbelief) != 0) {
		const std::size_t start = S.Size();
		S.AppendBytes(kDisbeliefFootnote, sizeof kDisbeliefFootnote - 1);
		if (caps != 0)
			S.ToUpperFrom(start);
	}
}

// The program's composition: on rand(), with the number of titles from the global
// vPHD (Expansion.h), from book. flame_text is the NUL-terminated text to answer, or
// null for a plain flame.
void ComposeFlame(BString& S, int style, const char* target, const char* from,
	int options, const char* flame_text, const PhraseBook& book = kBuiltInBook);
