// The phrase book: table sizes, the rows that must read exactly so, the rules every
// row keeps, and how the selector draws.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "FlameData.h"

namespace {

// Holds the phrase tables to their fixed shape and the selector to its order of draws. kTables
// pairs each engine table with the length it reports and the length it must have, and the tests
// reach tables through it, mostly by name. The first tests read the rows themselves: counts, exact
// texts, placeholders, spacing and repeats. The selector tests seed rand(), record its values,
// seed it again alike, and work out from those values which row each getter must return.
struct TableInfo {
	const char* name;
	const char* const* rows;
	int length;
	int expected;
};

const TableInfo kTables[] = {
	{"Pro_Intro", FlameData::Pro_Intro, FlameData::Pro_Intro_Length, 7},
	{"K12_Intro", FlameData::K12_Intro, FlameData::K12_Intro_Length, 8},
	{"CF_Intro", FlameData::CF_Intro, FlameData::CF_Intro_Length, 5},
	{"Pro_Args", FlameData::Pro_Args, FlameData::Pro_Args_Length, 52},
	{"K12_Args", FlameData::K12_Args, FlameData::K12_Args_Length, 41},
	{"CF_Args", FlameData::CF_Args, FlameData::CF_Args_Length, 45},
	{"Pro_Outro", FlameData::Pro_Outro, FlameData::Pro_Outro_Length, 19},
	{"K12_Outro", FlameData::K12_Outro, FlameData::K12_Outro_Length, 11},
	{"CF_Outro", FlameData::CF_Outro, FlameData::CF_Outro_Length, 19},
	{"Pro_End", FlameData::Pro_End, FlameData::Pro_End_Length, 7},
	{"K12_End", FlameData::K12_End, FlameData::K12_End_Length, 6},
	{"CF_End", FlameData::CF_End, FlameData::CF_End_Length, 6},
};

// An unknown name fails the test but still returns the first table, so that callers hold a valid
// reference and run on.
const TableInfo& Table(std::string_view name)
{
	for (const TableInfo& table : kTables) {
		if (name == table.name)
			return table;
	}
	ADD_FAILURE() << "no table " << name;
	return kTables[0];
}

// Collects rows with any percent sign, well-formed placeholder or not.
std::set<int> RowsWithPercent(const TableInfo& table)
{
	std::set<int> rows;
	for (int row = 0; row < table.length; row++) {
		if (std::strchr(table.rows[row], '%') != nullptr)
			rows.insert(row);
	}
	return rows;
}

}	// namespace

TEST(PhraseBook, EveryTableHasItsFixedNumberOfRows)
{
	for (const TableInfo& table : kTables) {
		EXPECT_EQ(table.length, table.expected) << table.name;
		EXPECT_LE(table.length, kMostRows) << table.name;
		for (int row = 0; row < table.length; row++)
			EXPECT_NE(table.rows[row], nullptr) << table.name << " " << row;
	}
}

TEST(PhraseBook, FixedRowsReadExactlyAtTheirPositions)
{
	struct Fixed {
		const char* table;
		int row;
		const char* text;
	};
// #table turns the bare table name into the string that Table() looks up, so each ROW entry
// becomes one Fixed.
#define ROW(table, row, text) {#table, row, text}
	const Fixed rows[] = {
#include "QuotedRows.inc"
	};
#undef ROW
	for (const Fixed& fixed : rows) {
		const TableInfo& table = Table(fixed.table);
		// Stops the test here, since the next line would read past the end of the table.
		ASSERT_LT(fixed.row, table.length) << fixed.table;
		EXPECT_STREQ(table.rows[fixed.row], fixed.text) << fixed.table << " row " << fixed.row;
	}
}

TEST(PhraseBook, PlaceholdersStandOnlyInTheirRowsAndAreWellFormed)
{
	// The sets must match exactly: a listed row that loses its placeholder fails just as an
	// unlisted row that gains one.
	const struct {
		const char* table;
		std::set<int> rows;
	} allowed[] = {
		{"Pro_Args", {30}},
		{"K12_Args", {3, 5, 8, 11, 15, 16, 18, 21, 32, 40}},
		{"CF_Args", {23, 26, 39, 40}},
		{"Pro_Outro", {}},
		{"K12_Outro", {}},
		{"CF_Outro", {12, 17}},
	};
	for (const auto& entry : allowed)
		EXPECT_EQ(RowsWithPercent(Table(entry.table)), entry.rows) << entry.table;

	for (const TableInfo& table : kTables) {
		for (int row = 0; row < table.length; row++) {
			// Looks at every percent sign in the row. One at the very end fails too, because p[1]
			// is then the terminating NUL.
			for (const char* p = std::strchr(table.rows[row], '%'); p != nullptr;
					p = std::strchr(p + 1, '%')) {
				EXPECT_TRUE(p[1] == 'T' || p[1] == 'F' || p[1] == 'I')
					<< table.name << " row " << row;
			}
		}
	}
	EXPECT_EQ(std::strstr(FlameData::Pro_Args[30], "%T") != nullptr, true);
	// Together these two lists cover the ten K12_Args rows allowed above, each with the
	// placeholder it must hold.
	for (int row : {3, 5, 16, 18, 21, 40})
		EXPECT_NE(std::strstr(FlameData::K12_Args[row], "%I"), nullptr) << row;
	for (int row : {8, 11, 15, 32})
		EXPECT_NE(std::strstr(FlameData::K12_Args[row], "%T"), nullptr) << row;
}

TEST(PhraseBook, BodiesRunOnAsOneParagraph)
{
	const struct {
		const char* table;
		std::set<int> exceptions;
	} bodies[] = {
		{"Pro_Args", {27, 28}},
		{"K12_Args", {15}},
		{"CF_Args", {}},
	};
	for (const auto& entry : bodies) {
		const TableInfo& table = Table(entry.table);
		for (int row = 0; row < table.length; row++) {
			const std::string_view text = table.rows[row];
			const bool oneLine = text.find('\n') == std::string_view::npos;
			// The size test comes first because the last part reads the byte before the final one.
			const bool oneTrailingSpace = text.size() >= 2 && text.back() == ' '
				&& text[text.size() - 2] != ' ';
			if (entry.exceptions.contains(row)) {
				// An exception must really break the rule, by a line break or by its ending, so a
				// row mended later has to leave the list.
				EXPECT_FALSE(oneLine && oneTrailingSpace) << entry.table << " row " << row;
			} else {
				EXPECT_TRUE(oneLine) << entry.table << " row " << row;
				EXPECT_TRUE(oneTrailingSpace) << entry.table << " row " << row;
			}
			const bool leadingSpace = text.front() == ' ';
			// Row 40 of CF_Args must begin with a space and no other body may. The string_view
			// makes this compare characters, not pointers.
			EXPECT_EQ(leadingSpace, entry.table == std::string_view("CF_Args") && row == 40)
				<< entry.table << " row " << row;
		}
	}

	// The rows that are only described.
	const std::string_view row21 = FlameData::K12_Args[21];
	EXPECT_NE(row21.find("%I. "), std::string_view::npos);
	EXPECT_EQ(row21.back(), ' ');
	const std::string_view row32 = FlameData::K12_Args[32];
	EXPECT_EQ(row32.size(), 183u);
	EXPECT_LT(row32.find("%T"), 20u);
	// The first and last quotation marks differ only if there are at least two; with none, both
	// searches give npos and the check fails.
	EXPECT_NE(row32.find('"'), row32.rfind('"'));
	const std::string_view row14 = FlameData::K12_Args[14];
	EXPECT_NE(row14.find_first_of("0134"), std::string_view::npos);
}

TEST(PhraseBook, IntrosAndOutrosStayOnOneLine)
{
	for (const char* name : {"Pro_Intro", "K12_Intro", "CF_Intro"}) {
		const TableInfo& table = Table(name);
		for (int row = 0; row < table.length; row++) {
			const std::string_view text = table.rows[row];
			EXPECT_EQ(text.find('\n'), std::string_view::npos) << name << " " << row;
			EXPECT_NE(text.back(), ' ') << name << " " << row;
		}
	}
	for (const char* name : {"Pro_Outro", "K12_Outro", "CF_Outro"}) {
		const TableInfo& table = Table(name);
		for (int row = 0; row < table.length; row++) {
			const std::string_view text = table.rows[row];
			const bool codeRow = name == std::string_view("Pro_Outro") && row == 18;
			// Works both ways: row 18 of Pro_Outro must contain a line break, every other outro
			// must not.
			EXPECT_EQ(text.find('\n') != std::string_view::npos, codeRow) << name << " " << row;
			// One trailing space is allowed in an outro, two are not.
			EXPECT_FALSE(text.ends_with("  ")) << name << " " << row;
		}
	}
}

TEST(PhraseBook, NoRowRepeatsWithinItsTable)
{
	for (const TableInfo& table : kTables) {
		// Views compare by content, so equal texts count as a repeat even when stored at different
		// addresses.
		std::set<std::string_view> seen;
		for (int row = 0; row < table.length; row++)
			EXPECT_TRUE(seen.insert(table.rows[row]).second) << table.name << " " << row;
	}
}

namespace {

// The values rand() gives after srand(seed), taken without the selector.
std::vector<int> RandSequence(unsigned seed, int count)
{
	// This leaves rand() advanced by count values, so callers seed again before they use the
	// selector.
	std::srand(seed);
	std::vector<int> values(static_cast<std::size_t>(count));
	for (int& value : values)
		value = std::rand();
	return values;
}

}	// namespace

TEST(FlameSelector, EachGetterDrawsExactlyOnceFromItsStyleTables)
{
	const struct {
		int style;
		const char* prefix;
	} styles[] = {{0, "Pro"}, {1, "K12"}, {2, "CF"}, {3, "CF"}, {9, "CF"}, {-1, "CF"}};

	for (const auto& entry : styles) {
		const std::string prefix = entry.prefix;
		const TableInfo& intros = Table(prefix + "_Intro");
		const TableInfo& bodies = Table(prefix + "_Args");
		const TableInfo& outros = Table(prefix + "_Outro");
		const TableInfo& ends = Table(prefix + "_End");
		for (unsigned seed : {1u, 7u, 12345u}) {
			// Four values for the four getters; the fifth shows afterwards that nothing drew more
			// or less than it should.
			const std::vector<int> v = RandSequence(seed, 5);
			std::srand(seed);
			FlameData f(entry.style);
			// These compare pointers, not text: a getter must hand out the table's own row.
			EXPECT_EQ(f.GetIntro(), intros.rows[v[0] % intros.length]);
			EXPECT_EQ(f.GetBody(), bodies.rows[v[1] % bodies.length]);
			EXPECT_EQ(f.GetOutro(), outros.rows[v[2] % outros.length]);
			EXPECT_EQ(f.GetEnd(), ends.rows[v[3] % ends.length]);
			EXPECT_EQ(std::rand(), v[4]) << "style " << entry.style << " seed " << seed;
		}
	}
}

TEST(FlameSelector, BodyNeverRepeatsWithinOneSelector)
{
	for (int style : {0, 1, 2}) {
		const TableInfo& bodies = Table(style == 0 ? "Pro_Args" : style == 1 ? "K12_Args" : "CF_Args");
		const int calls = 2000;	// far more than any table has rows
		// The seeds are fixed, so the draws repeat from run to run with the same C library; the
		// last value is kept for the check after the loop.
		const std::vector<int> v = RandSequence(unsigned(style) + 99, calls + 1);
		std::srand(unsigned(style) + 99);
		FlameData f(style);
		std::vector<int> handedOut;
		for (int n = 0; n < calls; n++) {
			const int row = v[std::size_t(n)] % bodies.length;
			// Settled before the call from the rows handed out so far. If row 7 comes up again,
			// GetBody must return null, not look for another row.
			const bool repeat = std::find(handedOut.begin(), handedOut.end(), row) != handedOut.end();
			const char* body = f.GetBody();
			if (n == 0) {
				ASSERT_NE(body, nullptr);
			}
			if (repeat) {
				EXPECT_EQ(body, nullptr) << "call " << n;
			} else {
				EXPECT_EQ(body, bodies.rows[row]) << "call " << n;
				handedOut.push_back(row);
			}
			// Null results do not count. A mismatch ends the test, since later predictions would
			// rest on a list that no longer agrees.
			ASSERT_EQ(f.BodiesHandedOut(), int(handedOut.size()));
		}
		// BodyAt gives row numbers in the order they were handed out; at most the first 32 are
		// compared, though Pro_Args has 52 rows.
		for (int n = 0; n < std::min(f.BodiesHandedOut(), 32); n++)
			EXPECT_EQ(f.BodyAt(n), handedOut[std::size_t(n)]);
		EXPECT_EQ(int(handedOut.size()), bodies.length) << "every body comes up once";
		EXPECT_EQ(std::rand(), v[calls]) << "a null body still draws exactly once";
	}
}

TEST(FlameSelector, FirstBodyIsNeverNullAndSelectorsKeepSeparateLists)
{
	for (unsigned seed = 0; seed < 200; seed++) {
		std::srand(seed);
		// The remainder takes the seeds through styles 0, 1 and 2 in turn.
		FlameData first(seed % 3);
		const char* body = first.GetBody();
		ASSERT_NE(body, nullptr) << seed;

		// The same seed draws the same row while first still exists; a list shared between
		// selectors would make this body null.
		std::srand(seed);
		FlameData second(seed % 3);
		EXPECT_EQ(second.GetBody(), body) << "a body of one selector is free in another";
	}
}

TEST(FlameSelector, IntrosOutrosAndEndsMayRepeat)
{
	// Two selectors' worth of draws on the same seed give the same rows each time.
	for (unsigned seed : {3u, 4u}) {
		std::srand(seed);
		FlameData f(1);
		const char* a = f.GetEnd();
		// Seeding again forces the same draw on the same selector, so a getter that remembered its
		// rows, as GetBody does, would fail here.
		std::srand(seed);
		EXPECT_EQ(f.GetEnd(), a);
		std::srand(seed);
		const char* b = f.GetIntro();
		std::srand(seed);
		EXPECT_EQ(f.GetIntro(), b);
		std::srand(seed);
		const char* c = f.GetOutro();
		std::srand(seed);
		EXPECT_EQ(f.GetOutro(), c);
	}
}
