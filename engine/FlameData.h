// FlameData: the phrase book of one flame and the selector that draws from it.
// It holds the twelve constant phrase tables (intro, body, outro and end for each of
// the three styles) and hands out rows at random, one rand() per call; it keeps the
// bodies it has handed out so that no body comes up twice within one flame.
// It does not expand placeholders or build text; see Expansion.h and Composition.h.
//
// Bodies: the list of bodies handed out is as long as the largest body table, so a
// reply that asks for more bodies than a short list would hold still never repeats
// one; once every row of the table has been handed out, every further GetBody()
// returns null (a repeat), exactly as any other repeated draw.
#pragma once

// Style values. Any value other than 0 and 1 selects the Cold Fusion tables.
enum FlameStyle : int {
	kStyleEducated = 0,
	kStyleK12 = 1,
	kStyleColdFusion = 2,
};

class FlameData {
public:
	explicit FlameData(int mode);

	const char* GetIntro();
	// Null when the row drawn was handed out before by this selector.
	const char* GetBody();
	const char* GetOutro();
	const char* GetEnd();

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
	static const char* Draw(Table table);
	Table Intros() const;
	Table Bodies() const;
	Table Outros() const;
	Table Ends() const;

	int Mode;
	int index;
	int ids[kMaxBodies];
};
