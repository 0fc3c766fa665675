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

#include <algorithm>
#include <cstdint>
#include <iterator>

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
		fStyle(book.styles[Mode == kStyleEducated ? 0 : Mode == kStyleK12 ? 1 : 2])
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
	// One of the first kShortList bodies handed out (only those are listed).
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
	// A plain flame hands out six bodies at most, which a look along ids finds
	// quickest; a long reply with more than kShortList marks them in fMarks as
	// well, so that a repeat is found at once however many there are.
	static constexpr int kShortList = 32;

	bool HandedOut(int row)
	{
		if (index < kShortList) {
			for (int n = 0; n < index; n++) {
				if (ids[n] == row)
					return true;
			}
			return false;
		}
		if (index == kShortList && !fMarked) {
			std::fill(std::begin(fMarks), std::end(fMarks), 0);
			for (int n = 0; n < index; n++)
				Mark(ids[n]);
			fMarked = true;
		}
		return (fMarks[row / 64] >> (row % 64) & 1) != 0;
	}

	void Mark(int row) { fMarks[row / 64] |= std::uint64_t(1) << (row % 64); }

	const PhraseStyle& fStyle;
	// The first bodies handed out; past kShortList of them fMarks alone says which.
	int ids[kShortList];
	// One bit a row, cleared and read only once fMarked, when index has reached
	// kShortList: a flame that needs no more than the list sets nothing aside.
	std::uint64_t fMarks[(kMostRows + 63) / 64];
	bool fMarked = false;
};

template <class Random> const char* FlameData::GetBody(Random& random)
{
	const PhraseTable table = fStyle.bodies;
	const int row = random() % table.length;
	if (HandedOut(row))
		return nullptr;
	// Past the short list the marks alone keep what was handed out.
	if (fMarked)
		Mark(row);
	if (index < kShortList)
		ids[index] = row;
	index++;
	return table.rows[row];
}
