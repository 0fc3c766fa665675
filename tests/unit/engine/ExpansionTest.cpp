// Placeholder expansion: what each placeholder becomes, which text is upper-cased,
// and how many values of rand each phrase uses up.
#include <string>

#include <gtest/gtest.h>

#include "Expansion.h"
#include "ScriptedRand.h"

namespace {

struct Case {
	const char* what;
	const char* phrase;
	const char* target;
	const char* from;
	int titles;
	int caps;
	const char* expected;
};

const Case kCases[] = {
	{"empty phrase", "", "Mr. Bozo", "Me", 0, 0, ""},
	{"plain text", "Go back and read the thread. ", "X", "Y", 3, 0, "Go back and read the thread. "},
	{"trailing percent", "100%", "X", "Y", 0, 0, "100%"},
	{"percent and lower-case x", "a %x b", "X", "Y", 0, 0, "a %x b"},
	{"lower-case placeholder letters", "%t %f %i", "X", "Y", 2, 0, "%t %f %i"},
	{"two percents before T", "%%T", "Mr. Bozo", "Y", 0, 0, "%Mr. Bozo"},
	{"bare name without titles", "Dear %T", "Mr. Bozo", "Y", 0, 0, "Dear Mr. Bozo"},
	{"negative titles count as none", "%T", "Mr. Bozo", "Y", -3, 0, "Mr. Bozo"},
	{"six titles", "%T", "Mr. Bozo", "Y", 6, 0, "Dr. Dr. Dr. Dr. Dr. Dr. Mr. Bozo"},
	{"two titles", "Attn.: %T", "Mr. Bozo", "Y", 2, 0, "Attn.: Dr. Dr. Mr. Bozo"},
	{"sender", "Later,\n%F ", "X", "Yours Truly", 0, 0, "Later,\nYours Truly "},
	{"capitals cover titles and names", "Dear %T", "Mr. Bozo", "Y", 1, 4, "DEAR DR. MR. BOZO"},
	{"capitals reach letters beyond ASCII", "%F", "X", "J\xc3\xb6rg m\xc3\xbcller", 0, 1,
		"J\xc3\x96RG M\xc3\x9cLLER"},
	{"inserted text is not scanned again", "%T and %F", "50%T", "%I%F", 1, 0,
		"Dr. 50%T and %I%F"},
};

}	// namespace

TEST(Expansion, PlaceholdersBecomeTitlesNamesAndPlainText)
{
	for (const Case& c : kCases) {
		vPHD = c.titles;
		ScriptedRand script(std::vector<int>{});
		BString S;
		ExpandPhrase(c.phrase, c.target, c.from, S, c.caps);
		EXPECT_STREQ(S.String(), c.expected) << c.what;
		EXPECT_EQ(script.Used(), 0) << c.what << ": only %I draws";
	}
	vPHD = 0;
}

TEST(Expansion, EachInsultDrawsOnceInTheOrderItStands)
{
	vPHD = 0;
	// 0 is the first insult, 12 the last, 13 wraps round to the first again.
	ScriptedRand script({12, 0, 13 + 7});
	BString S("Keep my case: ");
	// The text already in S keeps its case; the phrase and what is put in do not.
	ExpandPhrase("%I, %I and %Is", "X", "Y", S, 4);
	EXPECT_STREQ(S.String(), "Keep my case: COCK-WALLOPER, PATHETIC MOOSE TWIT AND FUCKHEADS");
	EXPECT_EQ(script.Used(), 3);
	EXPECT_FALSE(script.Overrun());
}

TEST(Expansion, EveryInsultCanComeUp)
{
	const char* const insults[] = {
		"Pathetic moose twit", "Asshole", "Peckerhead", "Bonehead", "Dork", "Moron", "Geek",
		"Fuckhead", "Lamer", "Idiot", "Pencil-neck geek", "Asswipe", "Cock-walloper",
	};
	for (int row = 0; row < 13; row++) {
		ScriptedRand script({row + 13 * 1000});
		BString S;
		ExpandPhrase("%I", "X", "Y", S, 0);
		EXPECT_STREQ(S.String(), insults[row]);
	}
}
