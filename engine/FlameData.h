// FlameData: the phrase book of one flame and the selector that draws from it.
// It holds the twelve constant phrase tables (intro, body, outro and end for each of
// the three styles) and hands out rows at random, one draw of the random source per
// call (rand() unless the caller gives another, RandomSource.h); it keeps the
// bodies it has handed out so that no body comes up twice within one flame.
// It does not expand placeholders or build text; see Expansion.h and Composition.h.
//
// Bodies: the list of bodies handed out is as long as the largest body table, so a
// reply that asks for more bodies than a short list would hold still never repeats
// one; once every row of the table has been handed out, every further GetBody()
// returns null (a repeat), exactly as any other repeated draw.
#pragma once

#include "RandomSource.h"

// Style values. Any value other than 0 and 1 selects the Cold Fusion tables.
enum FlameStyle : int {
	kStyleEducated = 0,
	kStyleK12 = 1,
	kStyleColdFusion = 2,
};

class FlameData {
public:
	explicit FlameData(int mode)
		:
		Mode(mode),
		index(0)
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
		return Draw(Intros(), random);
	}
	template <class Random> const char* GetBody(Random& random);
	template <class Random> const char* GetOutro(Random& random)
	{
		return Draw(Outros(), random);
	}
	template <class Random> const char* GetEnd(Random& random)
	{
		return Draw(Ends(), random);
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

	// The largest of the three body tables: the length of the list of bodies.
	static constexpr int kMaxBodies = 52;

private:
	struct Table {
		const char* const* rows;
		int length;
	};

	template <class Random> static const char* Draw(Table table, Random& random)
	{
		return table.rows[random() % table.length];
	}

	Table Pick(Table pro, Table k12, Table cf) const
	{
		return Mode == kStyleEducated ? pro : Mode == kStyleK12 ? k12 : cf;
	}
	Table Intros() const
	{
		return Pick({Pro_Intro, Pro_Intro_Length}, {K12_Intro, K12_Intro_Length},
			{CF_Intro, CF_Intro_Length});
	}
	Table Bodies() const
	{
		return Pick({Pro_Args, Pro_Args_Length}, {K12_Args, K12_Args_Length},
			{CF_Args, CF_Args_Length});
	}
	Table Outros() const
	{
		return Pick({Pro_Outro, Pro_Outro_Length}, {K12_Outro, K12_Outro_Length},
			{CF_Outro, CF_Outro_Length});
	}
	Table Ends() const
	{
		return Pick({Pro_End, Pro_End_Length}, {K12_End, K12_End_Length},
			{CF_End, CF_End_Length});
	}

	int Mode;
	int index;
	// Only the first index entries are ever read.
	int ids[kMaxBodies];
};

template <class Random> const char* FlameData::GetBody(Random& random)
{
	const Table table = Bodies();
	const int row = random() % table.length;
	for (int n = 0; n < index; n++) {
		if (ids[n] == row)
			return nullptr;
	}
	// A table never has more rows than the list has room for, so once every row
	// was handed out the loop above finds each further draw: nothing is written
	// past the end.
	ids[index++] = row;
	return table.rows[row];
}
