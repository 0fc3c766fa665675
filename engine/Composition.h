// Composition of one flame: an intro, two to six bodies (or, for a reply, quote
// blocks of the text being answered, each followed by a body), an outro three times
// in four, the trailer, the end and the footnote that the options ask for.
// The random draws come in one fixed order, so a seeded rand() gives the same flame
// every time. It does not show the text anywhere; the caller hands it on.
#pragma once

#include <String.h>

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

// Appends one flame to S. flame_text is the NUL-terminated text to answer, or null
// for a plain flame; it is only read. The number of titles comes from the global
// vPHD (Expansion.h).
void ComposeFlame(BString& S, int style, const char* target, const char* from,
	int options, const char* flame_text);
