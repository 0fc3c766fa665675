// FlameData: the selector that draws the phrases of one flame from a phrase book
// (PhraseBook.h: the compiled built-in book unless the caller gives another), and
// the compiled book's twelve constant tables (intro, body, outro and end for each
// of the three styles). It hands out rows at random, one draw of the random source
// per call (rand() unless the caller gives another, RandomSource.h), and keeps the
// bodies it has handed out so that no body comes up twice within one flame.
// It does not expand placeholders or build text; see Expansion.h and Composition.h.
//
// Bodies: the list of bodies handed out is as long as the largest body table any
// book may have, so a reply that asks for more bodies than a short list would hold
// still never repeats one; once every row of the table has been handed out, every
// further GetBody() returns null (a repeat), exactly as any other repeated draw.
#pragma once

#include <bitset>

#include "PhraseBook.h"
#include "RandomSource.h"

// Style values. Any value other than 0 and 1 selects the Cold Fusion tables.
enum FlameStyle : int {
	kStyleEducated = 0,
	kStyleK12 = 1,
	kStyleColdFusion = 2,
};

class FlameData {
public:
	explicit FlameData(int mode, const PhraseBook& book = kBuiltInBook)
		:
		Mode(mode),
		index(0),
		fStyle(book.styles[mode == kStyleEducated ? 0 : mode == kStyleK12 ? 1 : 2])
	{
	}

	const char* GetIntro() { LibcRand random; return GetIntro(random); }
	// Null when the row drawn was handed out before by this selector.
	const char* GetBody() { LibcRand random; return GetBody(random); }
	const char* GetOutro() { LibcRand random; return GetOutro(random); }
	const char* GetEnd() { LibcRand random; return GetEnd(random); }

	// The same, drawing from the given source.
	template <class Random> const char* GetIntro(Random& random)
	{
		return Draw(fStyle.intros, random);
	}
	template <class Random> const char* GetBody(Random& random);
	template <class Random> const char* GetOutro(Random& random)
	{
		return Draw(fStyle.outros, random);
	}
	template <class Random> const char* GetEnd(Random& random)
	{
		return Draw(fStyle.ends, random);
	}

	int BodiesHandedOut() const { return index; }
	int BodyAt(int n) const { return ids[n]; }

	static const char* const Pro_Intro[];
	static const char* const K12_Intro[];
	static const char* const CF_Intro[];
	static const char* const Pro_Args[];
	static const char* const K12_Args[];
	static const char* const CF_Args[];
	static const char* const Pro_Outro[];
	static const char* const K12_Outro[];
	static const char* const CF_Outro[];
	static const char* const Pro_End[];
	static const char* const K12_End[];
	static const char* const CF_End[];

	static const int Pro_Intro_Length;
	static const int K12_Intro_Length;
	static const int CF_Intro_Length;
	static const int Pro_Args_Length;
	static const int K12_Args_Length;
	static const int CF_Args_Length;
	static const int Pro_Outro_Length;
	static const int K12_Outro_Length;
	static const int CF_Outro_Length;
	static const int Pro_End_Length;
	static const int K12_End_Length;
	static const int CF_End_Length;

private:
	template <class Random> static const char* Draw(PhraseTable table, Random& random)
	{
		return table.rows[random() % table.length];
	}

	int Mode;
	int index;
	// Only the first index entries are ever read; handedOut marks the same rows,
	// so that a repeat is found at once however many there are.
	int ids[kMostRows];
	std::bitset<kMostRows> handedOut;
	const PhraseStyle& fStyle;
};

template <class Random> const char* FlameData::GetBody(Random& random)
{
	const PhraseTable table = fStyle.bodies;
	const int row = random() % table.length;
	if (handedOut[std::size_t(row)])
		return nullptr;
	// A table never has more rows than the list has room for, so once every row
	// was handed out each further draw is a repeat: nothing is written past the end.
	handedOut[std::size_t(row)] = true;
	ids[index++] = row;
	return table.rows[row];
}
