// PhraseBook: what a flame is drawn from, whoever made it. Three styles of four
// tables (intros, bodies, outros, ends), the insults "%I" puts in and the title
// "%T" puts before the target's name. The built-in book points at the compiled
// tables; a book read from a file (the book reader) points at its own copies.
// The composition reads only this, so it never knows which kind it was given.
// It owns nothing and checks nothing: whoever fills one keeps its rows alive and
// every table non-empty.
#pragma once

#include <cstddef>

struct PhraseTable {
	const char* const* rows;
	int length;
};

struct PhraseStyle {
	PhraseTable intros;
	PhraseTable bodies;
	PhraseTable outros;
	PhraseTable ends;
};

struct PhraseBook {
	// Educated, K-12, Cold Fusion, in the order of the style values.
	PhraseStyle styles[3];
	PhraseTable insults;
	const char* title;
	std::size_t titleLength;
};

// The most rows a table of any book has: a selector keeps room for this many bodies.
inline constexpr int kMostRows = 10000;

// The compiled book, in the program from the start: nothing is read to have it.
extern const PhraseBook kBuiltInBook;

// The built-in book's name, as a file of it is called ("classic.toml").
inline constexpr char kBuiltInBookName[] = "classic";
