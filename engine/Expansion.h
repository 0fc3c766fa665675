// Placeholder expansion: turns one phrase into text appended to a message.
// "%T" becomes the titles ("Dr. " each) and the target, "%F" the sender, "%I" an
// insult drawn with one draw of the random source each; any other "%" stays as it
// is. Inserted text is never scanned again. It does not pick phrases; see FlameData.h.
//
// The message is any text the composition builds in (Composition.h says what it
// must offer); with capitals on, the expansion is upper-cased where it stands, so
// the text that was in the message before keeps its case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <String.h>

#include "PhraseBook.h"
#include "RandomSource.h"

// Number of "Dr. " titles put before the target's name. Part of the program's
// global option state: the options window sets it, the program's expansion reads it.
extern int vPHD;

// The names a phrase's placeholders put in.
struct FlameNames {
	const char* target;
	const char* from;
	int titles;	// "Dr. " titles before the target; none when 0 or less
};

namespace phrases {

// The insults "%I" draws from, and their number (the modulus of the draw).
extern const char* const insults[];
inline constexpr std::uint32_t is = 13;

}	// namespace phrases

// Appends the expansion of data to S, with the insults and the title of book; with
// caps non-zero the expansion (and only the expansion) is upper-cased.
template <class Text, class Random>
void ExpandPhrase(const char* data, const FlameNames& names, const PhraseBook& book, Text& S,
	int caps, Random& random)
{
	const std::size_t start = S.Size();
	const std::uint32_t insults = std::uint32_t(book.insults.length);
	const char* p = data;
	for (;;) {
		const char* const percent = strchrnul(p, '%');
		S.AppendBytes(p, std::size_t(percent - p));
		p = percent;
		if (*p == '\0')
			break;
		switch (p[1]) {
			case 'T':
				for (int n = 0; n < names.titles; n++)
					S.AppendBytes(book.title, book.titleLength);
				S.Append(names.target);
				p += 2;
				break;
			case 'F':
				S.Append(names.from);
				p += 2;
				break;
			case 'I':
				S.Append(book.insults.rows[std::uint32_t(random()) % insults]);
				p += 2;
				break;
			default:
				// A lone "%": the next character is read as usual.
				S.Append('%');
				p++;
				break;
		}
	}
	if (caps != 0)
		S.ToUpperFrom(start);
}

// The same with the built-in book.
template <class Text, class Random>
void ExpandPhrase(const char* data, const FlameNames& names, Text& S, int caps, Random& random)
{
	ExpandPhrase(data, names, kBuiltInBook, S, caps, random);
}

// The program's expansion: on rand(), with the number of titles from vPHD.
void ExpandPhrase(const char* data, const char* target, const char* from, BString& S,
	int caps);
