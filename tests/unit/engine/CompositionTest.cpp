// Composition of whole flames. The random source is scripted, so every draw is laid
// down in the order the composition must take it; a draw taken out of its place
// picks another row and the text comes out different.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Composition.h"
#include "Expansion.h"
#include "FlameData.h"
#include "ScriptedRand.h"

namespace {

std::string Compose(int style, const char* target, const char* from, int options,
	const char* text)
{
	BString S;
	ComposeFlame(S, style, target, from, options, text);
	return S.String();
}

std::string Flame(const std::vector<int>& draws, int options, const char* text,
	int expectedDraws = -1, int style = 0, const char* target = "Mr. Bozo")
{
	vPHD = 0;
	ScriptedRand script(draws);
	const std::string flame = Compose(style, target, "Yours Truly", options, text);
	EXPECT_FALSE(script.Overrun()) << "the composition drew more often than laid down";
	EXPECT_EQ(script.Used(), expectedDraws < 0 ? int(draws.size()) : expectedDraws);
	return flame;
}

// Educated rows used below.
constexpr int kDear = 1;	// "Dear %T"
constexpr int kThread = 17;	// "Go back and read the thread. "
constexpr int kDignify = 33;	// "I'm not even going to dignify that with a response. "
constexpr int kClued = 43;	// "You seem to be differently clued. "
constexpr int kTwoCents = 5;	// "My two cents, worth about one."
constexpr int kSignature = 6;	// "%F"
constexpr int kNoOutro = 0;	// rand() % 4 == 0
constexpr int kOutro = 1;
constexpr int kGoOn = 4;	// a plain flame's stop test that never stops before pass 6

const std::string kThreadText = "Go back and read the thread. ";
const std::string kDignifyText = "I'm not even going to dignify that with a response. ";
const std::string kCluedText = "You seem to be differently clued. ";

}	// namespace

TEST(Composition, PlainFlameTakesItsDrawsInOrder)
{
	// intro, then per pass: stop test, body; then the outro test, outro, end.
	const std::string flame = Flame(
		{kDear, kGoOn, kThread, 3, kDignify, 0, kOutro, kTwoCents, kSignature}, 0, nullptr);
	EXPECT_EQ(flame, "Dear Mr. Bozo\n\n" + kThreadText + kDignifyText
		+ "\n\nMy two cents, worth about one.\n\nYours Truly");
}

TEST(Composition, PlainFlameHasTwoToSixPasses)
{
	// The value of the stop test in pass i that ends the loop there: r % 5 + 1 < i.
	const struct {
		int stopPass;
		int stopValue;
	} cases[] = {{2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}};
	const int bodies[] = {2, 3, 4, 5, 6, 7};
	for (const auto& c : cases) {
		std::vector<int> draws = {kDear};
		for (int pass = 0; pass < c.stopPass; pass++) {
			// Passes 0 and 1 run even on the smallest value; later ones run on the
			// largest value that still lets them.
			draws.push_back(pass < 2 ? 0 : pass - 1);
			draws.push_back(bodies[pass]);
		}
		draws.push_back(c.stopValue + 5 * 7);	// only the remainder counts
		draws.insert(draws.end(), {kNoOutro, kSignature});
		const std::string flame = Flame(draws, 0, nullptr);
		std::string expected = "Dear Mr. Bozo\n\n";
		for (int pass = 0; pass < c.stopPass; pass++)
			expected += FlameData::Pro_Args[bodies[pass]];
		EXPECT_EQ(flame, expected + "\n\nYours Truly") << "stops before pass " << c.stopPass;
	}
}

TEST(Composition, RepeatedBodyUsesUpItsPass)
{
	const std::string flame = Flame(
		{kDear, 0, kThread, 0, kThread, 0, kNoOutro, kSignature}, 0, nullptr);
	EXPECT_EQ(flame, "Dear Mr. Bozo\n\n" + kThreadText + "\n\nYours Truly");
}

TEST(Composition, LengthStopEndsTheLoopOnlyPastTwoThousandBytes)
{
	const std::size_t fixed = std::strlen("Dear ") + 2 + kThreadText.size();
	const std::string exact(2000 - fixed, 'x');	// S is 2000 bytes after pass 0
	const std::string over(2001 - fixed, 'x');

	// At 2000 bytes pass 1 starts: its stop test and body are drawn; then the
	// message is past the limit and the outro test follows.
	const std::string atLimit = Flame(
		{kDear, kGoOn, kThread, 0, kDignify, kNoOutro, kSignature}, 0, nullptr, -1, 0,
		exact.c_str());
	EXPECT_EQ(atLimit, "Dear " + exact + "\n\n" + kThreadText + kDignifyText + "\n\nYours Truly");

	// Past it, no further pass: the outro test follows pass 0.
	const std::string pastLimit = Flame(
		{kDear, kGoOn, kThread, kOutro, kTwoCents, kSignature}, 0, nullptr, -1, 0, over.c_str());
	EXPECT_EQ(pastLimit, "Dear " + over + "\n\n" + kThreadText
		+ "\n\nMy two cents, worth about one.\n\nYours Truly");
}

TEST(Composition, OptionsPickTrailerFootnoteAndCapitals)
{
	const struct {
		int options;
		const char* expected;
	} cases[] = {
		{0, "Dear Mr. Bozo\n\nGo back and read the thread. \n\nYours Truly"},
		{1, "Dear Mr. Bozo\n\nGo back and read the thread. \n\nYours Truly"
			"\n...shaking his head in disbelief."},
		{2, "Dear Mr. Bozo\n\nGo back and read the thread. \n\n...PUTZ!\n\nYours Truly"},
		{4, "DEAR MR. BOZO\n\nGO BACK AND READ THE THREAD. \n\nYOURS TRULY"},
		{7, "DEAR MR. BOZO\n\nGO BACK AND READ THE THREAD. \n\n...PUTZ!\n\nYOURS TRULY"
			"\n...SHAKING HIS HEAD IN DISBELIEF."},
		{8 | 16, "Dear Mr. Bozo\n\nGo back and read the thread. \n\nYours Truly"},
	};
	for (const auto& c : cases) {
		const std::string flame = Flame(
			{kDear, 0, kThread, 0, kThread, 0, kNoOutro, kSignature}, c.options, nullptr);
		EXPECT_EQ(flame, c.expected) << "options " << c.options;
	}
}

TEST(Composition, ReplyQuotesBlockByBlock)
{
	const struct {
		const char* what;
		const char* text;
		std::vector<int> draws;	// after the intro; the outro test and end follow
		std::string quoted;	// what stands between the intro and the trailer
	} cases[] = {
		{"empty text: one body draw, no block", "", {kThread}, ""},
		{"newlines only", "\n\n\n", {kThread}, ""},
		{"ten characters are dropped", "0123456789", {kThread, kDignify}, ""},
		{"eleven characters are kept", "0123456789A", {kThread, kDignify},
			"\n\n> 0123456789A\n\n" + kThreadText},
		{"final line break kept (draw not 0)", "Eighteen chars!!!!\n", {kThread, 1, kDignify},
			"\n\n> Eighteen chars!!!!\n> \n\n" + kThreadText},
		{"final line break ends the block (draw 0)", "Eighteen chars!!!!\n", {kThread, 6, kDignify},
			"\n\n> Eighteen chars!!!!\n\n" + kThreadText},
		{"blank line ends a paragraph without a draw", "First paragraph\n\nSecond paragraph",
			{kThread, kDignify, kClued},
			"\n\n> First paragraph\n\n" + kThreadText + "\n\n> Second paragraph\n\n" + kDignifyText},
		{"repeated body drops its block", "First paragraph\n\nSecond paragraph",
			{kThread, kThread, kClued}, "\n\n> First paragraph\n\n" + kThreadText},
		{"one break in six ends a block; short rest dropped",
			"line one here\nline two here\nline three", {kThread, 1, 0, kDignify, kClued},
			"\n\n> line one here\n> line two here\n\n" + kThreadText},
		{"carriage returns make no blank line", "line one\r\n\r\nline two", {kThread, 5, 5, kDignify},
			"\n\n> line one\r\n> \r\n> line two\n\n" + kThreadText},
		{"placeholders in the text are quoted unchanged", "Hello %T and %I and %F", {kThread, kDignify},
			"\n\n> Hello %T and %I and %F\n\n" + kThreadText},
	};
	for (const auto& c : cases) {
		std::vector<int> draws = {kDear};
		draws.insert(draws.end(), c.draws.begin(), c.draws.end());
		draws.insert(draws.end(), {kNoOutro, kSignature});
		const std::string flame = Flame(draws, 0, c.text);
		EXPECT_EQ(flame, "Dear Mr. Bozo" + c.quoted + "\n\nYours Truly") << c.what;
	}
}

TEST(Composition, ReplyStopsQuotingOncePastTwoThousandBytes)
{
	const std::string paragraph(1500, 'q');
	const std::string text = paragraph + "\n\n" + paragraph + "\n\n" + paragraph;
	const std::string flame = Flame({kDear, kThread, kDignify, kNoOutro, kSignature}, 0,
		text.c_str());
	EXPECT_EQ(flame, "Dear Mr. Bozo\n\n> " + paragraph + "\n\n" + kThreadText + "\n\n> "
		+ paragraph + "\n\n" + kDignifyText + "\n\nYours Truly");
}

TEST(Composition, DroppedBlockSkipsTheLengthTest)
{
	// The intro alone is past 2000 bytes; a pass whose block is dropped goes on.
	const std::string target(2100, 't');
	const std::string flame = Flame({kDear, kThread, kDignify, kNoOutro, kSignature}, 0,
		"short\n\nThis one is long enough\n\nThird paragraph here", -1, 0, target.c_str());
	EXPECT_EQ(flame, "Dear " + target + "\n\n> This one is long enough\n\n" + kDignifyText
		+ "\n\nYours Truly");
}

TEST(Composition, ReplyInCapitalsKeepsTheQuotedCase)
{
	const std::string flame = Flame(
		{kDear, kThread, kDignify, kOutro, kTwoCents, kSignature}, 7, "Quote me, Sir Lowercase");
	EXPECT_EQ(flame, "DEAR MR. BOZO\n\n> Quote me, Sir Lowercase\n\nGO BACK AND READ THE THREAD. "
		"\n\nMY TWO CENTS, WORTH ABOUT ONE.\n\n...PUTZ!\n\nYOURS TRULY"
		"\n...SHAKING HIS HEAD IN DISBELIEF.");
}

TEST(Composition, SameSeedSameFlameAndStyleThreeIsColdFusion)
{
	vPHD = 2;
	for (unsigned seed : {1u, 42u, 4242u}) {
		std::srand(seed);
		const std::string cold = Compose(2, "Mr. Bozo", "Me", 3, nullptr);
		std::srand(seed);
		EXPECT_EQ(Compose(3, "Mr. Bozo", "Me", 3, nullptr), cold) << seed;
		std::srand(seed);
		EXPECT_EQ(Compose(-1, "Mr. Bozo", "Me", 3, nullptr), cold) << seed;
		const char* const text = "Some text to quote here\n\nand more";
		std::srand(seed);
		const std::string coldReply = Compose(2, "Mr. Bozo", "Me", 3, text);
		std::srand(seed);
		EXPECT_EQ(Compose(9, "Mr. Bozo", "Me", 3, text), coldReply) << seed;
	}
	vPHD = 0;
}

TEST(Composition, LongRepliesAlwaysEnd)
{
	// Many short paragraphs: the bodies run out long before the text; every pass
	// consumes text, so the reply still comes to an end and never repeats a body.
	std::string text;
	for (int n = 0; n < 500; n++)
		text += "paragraph number " + std::to_string(n) + "\n\n";
	for (unsigned seed = 0; seed < 20; seed++) {
		std::srand(seed);
		const std::string flame = Compose(int(seed % 3), "X", "Y", 0, text.c_str());
		EXPECT_NE(flame.find("> paragraph number 0"), std::string::npos);
	}
}
