// The book reader: what each kind of bad book is told and where, that warnings
// leave a book usable, that the built-in book's file is the compiled book, and
// that a book's flames are drawn from its phrases in the engine's order (against a
// model of the composition written here from the book's own tables).
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <BookReader.h>
#include <BookShelf.h>
#include <Composition.h>
#include <PhraseBook.h>
#include <RandomSource.h>
#include <String.h>

namespace {

// A good book, small enough to read in a test: its lines are numbered in the cases
// below. Every style has rows of its own, %I words and a title other than "Dr. ".
const char kGoodBook[] =
	"[book]\n"                                                     // 1
	"name = \"Test\"\n"                                            // 2
	"language = \"de\"\n"                                          // 3
	"title = \"Prof. \"\n"                                         // 4
	"insults = [\"Trottel\", \"Depp\", \"Hornochse\"]\n"           // 5
	"[educated]\n"                                                 // 6
	"intros = [\"Sehr geehrter %T\", \"Hallo\"]\n"                 // 7
	"bodies = [\"Eins. \", \"Zwei, %I. \", \"Drei. \", \"Vier %T. \", \"Fünf. \"]\n"
	"outros = [\"Aus.\", \"Ende, %I.\"]\n"                         // 9
	"ends = [\"Gruß,\\n%F\", \"%F \"]\n"                           // 10
	"[k12]\n"                                                      // 11
	"intros = [\"Hey %T\"]\n"                                      // 12
	"bodies = [\"Ätsch. \", \"Bäh, %I! \"]\n"                      // 13
	"outros = [\"Tschüss.\"]\n"                                    // 14
	"ends = [\"%I\\n\\n%F\"]\n"                                    // 15
	"[cold-fusion]\n"                                              // 16
	"intros = [\"Na, %T?\", \"Oha.\", \"So so.\"]\n"               // 17
	"bodies = [\"Quatsch. \", \"Unsinn, %T. \", \"Blech. \"]\n"    // 18
	"outros = [\"Geh.\"]\n"                                        // 19
	"ends = [\"%F\\n\\nP.S. %I\"]\n";                              // 20

// Changes the first occurrence only, so a case that needs two changes nests two calls. When from
// is not in the text, the EXPECT marks the test as failed and the text comes back unchanged. A
// case whose wording has drifted away from kGoodBook is thus reported instead of passing
// unnoticed.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
	const std::size_t at = text.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Renders the problems in the order the reader listed them, under the same name that the tests
// pass to ReadBook. The comparisons are therefore exact in wording, place and order.
std::vector<std::string> Problems(const BookReading& reading)
{
	std::vector<std::string> problems;
	for (const BookProblem& problem : reading.problems)
		problems.push_back(DescribeProblem("b.toml", problem));
	return problems;
}

// Builds a TOML array of equal rows: Rows("\"Geh.\"", 2) gives ["Geh.", "Geh."]. The row must
// bring its own quotes, and a count of 0 gives an empty list.
std::string Rows(const std::string& row, int count)
{
	std::string rows = "[";
	for (int n = 0; n < count; n++)
		rows += (n > 0 ? ", " : "") + row;
	return rows + "]";
}

}	// namespace

TEST(BookReader, BadBooksAreRefusedWithEachProblemWhereItStands)
{
	const std::string good = kGoodBook;
	// One x more than the bound plus the closing space makes 4098 bytes, the number in the
	// expected message. The single space at the end keeps the phrase a proper body, so its length
	// is the only thing wrong with it.
	const std::string longPhrase = "\"" + std::string(kMostPhraseBytes + 1, 'x') + " \"";
	// The padding is a TOML comment, so the text would still parse and only its size can be the
	// reason for refusal.
	const std::string tooLong = good + "# " + std::string(kMostBookBytes, 'x') + "\n";
	const struct {
		const char* what;
		std::string book;
		// The whole list is compared, warnings included: with [boo] for [book], the missing table
		// comes first and the warning about the unknown one after it.
		std::vector<std::string> problems;
	} cases[] = {
		{"not UTF-8", Replace(good, "Hallo", "Ha\xFFlo"),
			{"b.toml:7:34: not UTF-8: the byte 0xFF starts no character"}},
		{"a cut-off character", Replace(good, "Fünf", "F\xC3"),
			{"b.toml:8:60: not UTF-8: the byte 0xC3 starts no character"}},
		{"a NUL byte", Replace(good, "Hallo", std::string("Ha\0lo", 5)),
			{"b.toml:7:34: a NUL byte, which no book may hold"}},
		{"not TOML", Replace(good, "name = \"Test\"", "name = \"Test"),
			{"b.toml:2:13: not TOML: Error while parsing string: unescaped control characters "
				"other than TAB (U+0009) are explicitly prohibited"}},
		// A letter where white space may stand, which once led the parser astray.
		{"a letter between values", Replace(good, "\"Oha.\", ", "\"Oha.\", δ "),
			{"b.toml:17:30: not TOML: Error while parsing value: could not determine value type"}},
		{"no [book]", Replace(good, "[book]", "[boo]"),
			{"b.toml:1:1: the file has no [book] table, which names the book",
			 "b.toml:1:1: warning: this reader knows no boo; it is left out"}},
		{"no name", Replace(good, "name = \"Test\"\n", ""),
			{"b.toml:1:1: [book] has no name"}},
		{"a name that is no string", Replace(good, "name = \"Test\"", "name = 7"),
			{"b.toml:2:8: book.name is not a string"}},
		{"no insults", Replace(good, "insults = [\"Trottel\", \"Depp\", \"Hornochse\"]\n", ""),
			{"b.toml:1:1: [book] has no insults, the words %I puts in"}},
		{"a style missing", Replace(good, "[k12]", "[k13]"),
			{"b.toml:1:1: the file has no [k12] table, one of the three styles",
			 "b.toml:11:1: warning: this reader knows no k13; it is left out"}},
		{"a table missing", Replace(good, "outros = [\"Geh.\"]\n", ""),
			{"b.toml:16:1: [cold-fusion] has no outros"}},
		{"an empty table", Replace(good, "intros = [\"Hey %T\"]", "intros = []"),
			{"b.toml:12:10: k12.intros is empty; it needs at least one phrase"}},
		{"a table that is no list", Replace(good, "intros = [\"Hey %T\"]", "intros = \"Hey\""),
			{"b.toml:12:10: k12.intros is not a list of strings"}},
		{"a row that is no string", Replace(good, "\"Oha.\"", "3"),
			{"b.toml:17:22: cold-fusion.intros[1] is not a string"}},
		{"an unknown placeholder", Replace(good, "Drei. ", "Drei %d. "),
			{"b.toml:8:35: educated.bodies[2] has the placeholder %d, but the placeholders "
				"are %T, %F and %I"}},
		{"a lone % at the end", Replace(good, "\"Aus.\"", "\"100%\""),
			{"b.toml:9:11: educated.outros[0] ends in a lone %; the placeholders are %T, %F "
				"and %I"}},
		{"a NUL by escape", Replace(good, "\"Tschüss.\"", "\"Tsch\\u0000\""),
			{"b.toml:14:11: k12.outros[0] holds a NUL character, which no phrase may"}},
		{"a phrase past its bound", Replace(good, "\"Blech. \"", longPhrase),
			{"b.toml:18:40: cold-fusion.bodies[2] is 4098 bytes long; a phrase may have at "
				"most 4096"}},
		{"a table past its bound", Replace(good, "outros = [\"Geh.\"]",
			"outros = " + Rows("\"Geh.\"", kMostRows + 1)),
			{"b.toml:19:10: cold-fusion.outros has 10001 rows; a table may have at most 10000"}},
		{"a file past its bound", tooLong,
			{"b.toml:1:1: the file is " + std::to_string(tooLong.size())
				+ " bytes long; a book may have at most 1048576"}},
		{"an empty file", "",
			{"b.toml:1:1: the file has no [book] table, which names the book",
			 "b.toml:1:1: the file has no [educated] table, one of the three styles",
			 "b.toml:1:1: the file has no [k12] table, one of the three styles",
			 "b.toml:1:1: the file has no [cold-fusion] table, one of the three styles"}},
	};
	for (const auto& c : cases) {
		const BookReading reading = ReadBook(c.book, "b.toml");
		// One error is enough to withhold the book, even if warnings stand beside it. Callers can
		// test the pointer alone.
		EXPECT_EQ(reading.book, nullptr) << c.what;
		EXPECT_TRUE(reading.HasErrors()) << c.what;
		EXPECT_EQ(Problems(reading), c.problems) << c.what;
	}
}

// The counterpart of the refusals: these problems are reported with "warning:", yet the book is
// handed out and HasErrors() stays false. The unchanged book comes first and must give no problem
// at all, which shows that the later warnings come from the changes. For bodies, both no space and
// two spaces at the end count as broken.
TEST(BookReader, BrokenCompositionRulesAreWarningsAndTheBookIsRead)
{
	const std::string good = kGoodBook;
	const struct {
		const char* what;
		std::string book;
		std::vector<std::string> problems;
	} cases[] = {
		{"a good book", good, {}},
		{"an intro with a newline", Replace(good, "\"Hallo\"", "\"Hal\\nlo\""),
			{"b.toml:7:31: warning: educated.intros[1] has a newline, but an intro is one "
				"line: the flame goes on after it with a blank line"}},
		{"bodies without their one space",
			Replace(Replace(good, "\"Eins. \"", "\"Eins.\""), "\"Ätsch. \"", "\"Ätsch.  \""),
			{"b.toml:8:11: warning: educated.bodies[0] does not end in exactly one space, so "
				"the body after it does not run on as one paragraph",
			 "b.toml:13:11: warning: k12.bodies[0] does not end in exactly one space, so "
				"the body after it does not run on as one paragraph"}},
		{"a key the reader does not know", Replace(good, "[k12]\n", "[k12]\nbodys = [\"x\"]\n"),
			{"b.toml:12:9: warning: this reader knows no k12.bodys; it is left out"}},
	};
	for (const auto& c : cases) {
		const BookReading reading = ReadBook(c.book, "b.toml");
		EXPECT_NE(reading.book, nullptr) << c.what;
		EXPECT_FALSE(reading.HasErrors()) << c.what;
		EXPECT_EQ(Problems(reading), c.problems) << c.what;
	}
}

TEST(BookReader, AGoodBookHasItsPhrasesByteForByte)
{
	const BookReading reading = ReadBook(kGoodBook, "b.toml");
	ASSERT_NE(reading.book, nullptr);
	const LoadedBook& loaded = *reading.book;
	EXPECT_EQ(loaded.Name(), "Test");
	EXPECT_EQ(loaded.Language(), "de");
	const PhraseBook& book = loaded.Book();
	EXPECT_STREQ(book.title, "Prof. ");
	EXPECT_EQ(book.titleLength, 6u);
	// ASSERT rather than EXPECT, because the next line indexes row 2 and must not run on a shorter
	// table.
	ASSERT_EQ(book.insults.length, 3);
	EXPECT_STREQ(book.insults.rows[2], "Hornochse");
	ASSERT_EQ(book.styles[0].bodies.length, 5);
	EXPECT_STREQ(book.styles[0].bodies.rows[4], "Fünf. ");
	// kGoodBook spells this newline as a backslash and an n, so the check also covers the decoding
	// of TOML escapes. The styles stand in the order educated, k12, cold-fusion.
	EXPECT_STREQ(book.styles[0].ends.rows[0], "Gruß,\n%F");
	EXPECT_STREQ(book.styles[1].ends.rows[0], "%I\n\n%F");
	EXPECT_EQ(book.styles[2].intros.length, 3);

	// Without a title, "%T" gets the built-in one.
	const BookReading untitled = ReadBook(Replace(kGoodBook, "title = \"Prof. \"\n", ""), "b.toml");
	ASSERT_NE(untitled.book, nullptr);
	EXPECT_STREQ(untitled.book->Book().title, "Dr. ");
}

// Guards against the book file and the compiled tables drifting apart: a phrase changed in one
// must be changed in the other, in the same row.
TEST(BookReader, TheBuiltInBooksFileIsTheCompiledBook)
{
	const BookReading reading = ReadBookFile(VEXOMAT_BUILT_IN_BOOK);
	ASSERT_NE(reading.book, nullptr);
	const PhraseBook& file = reading.book->Book();
	const PhraseBook& compiled = kBuiltInBook;
	// An ASSERT inside a lambda leaves only the lambda. Tables of different length are thus never
	// indexed past the shorter one, and the comparison goes on with the next table.
	const auto same = [](const PhraseTable& a, const PhraseTable& b, const char* what) {
		ASSERT_EQ(a.length, b.length) << what;
		for (int row = 0; row < a.length; row++)
			EXPECT_STREQ(a.rows[row], b.rows[row]) << what << " " << row;
	};
	for (int style = 0; style < 3; style++) {
		same(file.styles[style].intros, compiled.styles[style].intros, "intros");
		same(file.styles[style].bodies, compiled.styles[style].bodies, "bodies");
		same(file.styles[style].outros, compiled.styles[style].outros, "outros");
		same(file.styles[style].ends, compiled.styles[style].ends, "ends");
	}
	same(file.insults, compiled.insults, "insults");
	EXPECT_STREQ(file.title, compiled.title);
	EXPECT_EQ(file.titleLength, compiled.titleLength);
	// The three bodies that end a paragraph on purpose, and nothing else.
	ASSERT_EQ(reading.problems.size(), 3u);
	// Rows are counted from 0 and the problems come in book order, so moving one of these bodies,
	// or adding another that ends a paragraph, means changing these lines too.
	EXPECT_NE(reading.problems[0].message.find("educated.bodies[27]"), std::string::npos);
	EXPECT_NE(reading.problems[1].message.find("educated.bodies[28]"), std::string::npos);
	EXPECT_NE(reading.problems[2].message.find("k12.bodies[15]"), std::string::npos);
}

TEST(BookReader, FilesAreReadAsGivenAndOnlyUpToTheirBound)
{
	// mkdtemp writes the final name over the X's, so this has to be a writable array and not a
	// pointer to a literal.
	char folder[] = "/tmp/vexomat-book-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string big = std::string(folder) + "/big.toml";
	// Sparse: a file of 64 MiB that is never read past its bound.
	const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0644);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(ftruncate(fd, 64 << 20), 0);
	close(fd);
	const std::string good = std::string(folder) + "/good.toml";
	// The temporary stream is closed at the end of the statement, so the text is on disk before
	// ReadBookFile opens it.
	std::ofstream(good) << kGoodBook;

	const struct {
		std::string path;
		std::string problem;
	} cases[] = {
		{big, ":1:1: the file is larger than 1048576 bytes, the most a book may have"},
		{folder, ":1:1: cannot be read: it is a directory"},
		{std::string(folder) + "/none.toml", ":1:1: cannot be read: No such file or directory"},
	};
	// A file that cannot be taken gives exactly one problem, placed at 1:1, and no follow-up
	// complaints about missing tables.
	for (const auto& c : cases) {
		const BookReading reading = ReadBookFile(c.path);
		EXPECT_EQ(reading.book, nullptr) << c.path;
		ASSERT_EQ(reading.problems.size(), 1u) << c.path;
		EXPECT_EQ(DescribeProblem(c.path, reading.problems[0]), c.path + c.problem);
	}
	const BookReading read = ReadBookFile(good);
	ASSERT_NE(read.book, nullptr);
	EXPECT_EQ(read.book->Name(), "Test");

	// rmdir removes only an empty folder, so both files have to go first.
	unlink(big.c_str());
	unlink(good.c_str());
	rmdir(folder);
}

namespace {

// The composition as it reads when written out from its rules, on the book's own
// tables: the draws in their order, and nothing shared with the engine but the
// random source and the placeholders' meaning.
class ModelFlame {
public:
	// A style other than 0 or 1 means the third one, so the test's style 3 reads the cold-fusion
	// tables. The book is kept by reference and must outlive the model. Text, used rows and random
	// state pile up, so one object composes one flame.
	ModelFlame(const PhraseBook& book, int style, std::uint32_t seed)
		: fBook(book), fStyle(book.styles[style == 0 ? 0 : style == 1 ? 1 : 2]), fRandom(seed) {}

	std::string Plain(int options)
	{
		Expand(Pick(fStyle.intros), options);
		fText += "\n\n";
		// The stop draw lies between 1 and 5 and must be below i. Rounds 0 and 1 therefore always
		// run, round 2 ends the loop only on a 1, and round 6 always ends it, which leaves at most
		// six bodies. The draw is made even where it cannot stop the loop, because leaving it out
		// would shift all later draws.
		for (int i = 0;; i++) {
			if (fRandom() % 5 + 1 < i)
				break;
			// A repeated body uses up its round without adding text or being drawn again.
			if (const char* const body = Body())
				Expand(body, options);
			// Checked after adding, so the text may pass 2000 bytes by its last phrase, and the
			// outro and end still follow.
			if (fText.size() > 2000)
				break;
		}
		return Finish(options);
	}

	// Answers the quoted text block by block. A block ends at a blank line, or at a single newline
	// with a chance of one in six. For "kurz\n\nauch kurz\n" the blocks have 4 and then 9 or 10
	// bytes, all under 11, so the flame has an intro and an ending but quotes nothing.
	std::string Reply(const std::string& quoted, int options)
	{
		Expand(Pick(fStyle.intros), options);
		std::size_t at = 0;
		for (;;) {
			// Drawn before the check for the end of the text, so the last round spends a draw, and
			// marks a row as used, for a body that is not printed. Moving it below the check would
			// change every draw in Finish().
			const char* const body = Body();
			if (at == quoted.size())
				break;
			while (at < quoted.size() && quoted[at] == '\n')
				at++;
			std::string block = "\n\n> ";
			std::size_t k = 0;
			while (at + k < quoted.size()) {
				const char c = quoted[at + k];
				if (c != '\n') {
					// The test for a blank line comes first and short-circuits, so only a newline
					// not followed by another costs a draw. That includes a newline at the very
					// end of the text.
					block += c;
				} else if ((at + k + 1 < quoted.size() && quoted[at + k + 1] == '\n')
					|| fRandom() % 6 == 0) {
					break;
				} else {
					block += "\n> ";
				}
				k++;
			}
			// Leading newlines were skipped above, so an empty block means that nothing but
			// newlines was left.
			if (k == 0)
				break;
			// Advances before the block is judged. A block that is too short or met a repeated
			// body is dropped for good, and the loop cannot stall on it.
			at += k;
			if (body == nullptr || k < 11)
				continue;
			fText += block + "\n\n";
			Expand(body, options);
			if (fText.size() > 2000)
				break;
		}
		return Finish(options);
	}

private:
	// Shared ending of both kinds of flame. In options, bit 2 adds the PUTZ line, bit 1 the
	// footnote and bit 4 turns everything to capitals. The outro appears in three of four flames,
	// and its row is drawn only then.
	std::string Finish(int options)
	{
		if (fRandom() % 4 != 0) {
			fText += "\n\n";
			Expand(Pick(fStyle.outros), options);
		}
		fText += (options & 2) != 0 ? "\n\n...PUTZ!\n\n" : "\n\n";
		Expand(Pick(fStyle.ends), options);
		if ((options & 1) != 0) {
			std::string footnote = "\n...shaking his head in disbelief.";
			if ((options & 4) != 0) {
				// The footnote does not pass through Expand(), so it needs its own capitals. The
				// cast matters because toupper is undefined for negative char values.
				for (char& c : footnote)
					c = char(std::toupper(static_cast<unsigned char>(c)));
			}
			fText += footnote;
		}
		return fText;
	}

	// Costs one draw even for a table of one row, such as the k12 intros. The table must not be
	// empty, which the reader ensures by refusing empty ones.
	const char* Pick(const PhraseTable& table) { return table.rows[fRandom() % table.length]; }

	// Gives null when the row was used before in this flame, after exactly one draw either way.
	// The k12 style has two bodies, so its flames hold at most two, however many rounds run.
	const char* Body()
	{
		const int row = fRandom() % fStyle.bodies.length;
		for (const int earlier : fBodies) {
			if (earlier == row)
				return nullptr;
		}
		fBodies.push_back(row);
		return fStyle.bodies.rows[row];
	}

	void Expand(const std::string& phrase, int options)
	{
		std::string out;
		for (std::size_t n = 0; n < phrase.size(); n++) {
			// At the last character this is one byte long and matches nothing, so a lone % would
			// be copied as it is.
			const std::string two = phrase.substr(n, 2);
			if (two == "%T") {
				out += std::string(fBook.title) + std::string(fBook.title) + "Ziel";
			} else if (two == "%F") {
				out += "Absender";
			} else if (two == "%I") {
				out += fBook.insults.rows[fRandom() % fBook.insults.length];
			} else {
				out += phrase[n];
				continue;
			}
			// Skips the placeholder's letter; the loop's own step passes the percent sign.
			n++;
		}
		// Done after the replacing, so names, title and insults are in capitals too.
		if ((options & 4) != 0)
			out = UpperCase(out);
		fText += out;
	}

	static std::string UpperCase(const std::string& text)
	{
		BString upper(text.c_str());
		upper.ToUpper();
		return upper.String();
	}

	const PhraseBook& fBook;
	const PhraseStyle& fStyle;
	// Has to be asked exactly as often and in the same order as the engine asks its own: one draw
	// more or less changes everything after it.
	SeededRand fRandom;
	std::vector<int> fBodies;
	std::string fText;
};

}	// namespace

// Engine and model start from the same seed, and the plain flame and the reply each get a fresh
// source, so a mismatch in one does not spill into the other. Seed 7, for example, means style 3
// with all three option bits set.
TEST(BookReader, ABooksFlamesComeFromItsPhrasesInTheEnginesOrder)
{
	const BookReading reading = ReadBook(kGoodBook, "b.toml");
	ASSERT_NE(reading.book, nullptr);
	const PhraseBook& book = reading.book->Book();
	const std::string replies[] = {
		"Ein Absatz von mehr als elf Zeichen.\n\nUnd noch einer, mit\nzwei Zeilen.\n",
		"kurz\n\nauch kurz\n",
		std::string(3000, 'z'),
	};
	for (std::uint32_t seed = 0; seed < 200; seed++) {
		const int style = int(seed % 4);
		const int options = int(seed % 8);
		const FlameRequest request{style, FlameNames{"Ziel", "Absender", 2}, options, &book};
		SeededRand random(seed);
		BString plain;
		ComposeFlame(plain, request, nullptr, random);
		EXPECT_EQ(std::string(plain.String()), ModelFlame(book, style, seed).Plain(options))
			<< "seed " << seed;

		// Three texts against eight option values: within 24 seeds each text meets each value. The
		// 3000 z's form a single block, which passes the 2000 bytes at once and ends the reply
		// after one body.
		const std::string& quoted = replies[seed % std::size(replies)];
		const ReplyText text{quoted.data(), quoted.data() + quoted.size()};
		SeededRand replyRandom(seed);
		BString reply;
		ComposeFlame(reply, request, &text, replyRandom);
		EXPECT_EQ(std::string(reply.String()), ModelFlame(book, style, seed).Reply(quoted, options))
			<< "reply, seed " << seed;
	}
}

// The user's data folder comes before the system ones, so home's "mine" hides the system's, while
// "office" is found further on.
TEST(BookShelf, NamesAreFoundInTheDataFoldersInOrderAndNeverOutsideThem)
{
	char top[] = "/tmp/vexomat-shelf-XXXXXX";
	ASSERT_NE(mkdtemp(top), nullptr);
	const std::string home = std::string(top) + "/home";
	const std::string system = std::string(top) + "/system";
	for (const std::string& folder : {home, system}) {
		ASSERT_EQ(std::system(("mkdir -p '" + folder + "/vexomat/books'").c_str()), 0);
	}
	std::ofstream(home + "/vexomat/books/mine.toml") << kGoodBook;
	std::ofstream(system + "/vexomat/books/mine.toml") << kGoodBook;
	std::ofstream(system + "/vexomat/books/office.toml") << kGoodBook;
	std::ofstream(std::string(top) + "/outside.toml") << kGoodBook;
	setenv("XDG_DATA_HOME", home.c_str(), 1);
	// The relative entry must be ignored, as the XDG rules for base directories ask; the folder
	// list below has no trace of it.
	setenv("XDG_DATA_DIRS", ("relative:" + system).c_str(), 1);

	EXPECT_EQ(BookFolders(), (std::vector<std::string>{home + "/vexomat/books",
		system + "/vexomat/books"}));
	EXPECT_EQ(FindBook("mine"), home + "/vexomat/books/mine.toml");
	EXPECT_EQ(FindBook("office"), system + "/vexomat/books/office.toml");
	// Names with slashes, names made of dots and the empty name give no path at all, just like a
	// name no folder has.
	for (const char* name : {"none", "", ".", "..", "../../outside", "../outside", "/etc/passwd"})
		EXPECT_EQ(FindBook(name), std::nullopt) << name;
	// The length is given because the view would otherwise end at the NUL and hold only "mi".
	EXPECT_FALSE(IsBookName(std::string_view("mi\0ne", 5)));

	// A name present in two folders is listed once, with the path FindBook() would give.
	const std::vector<ShelvedBook> books = ListBooks();
	ASSERT_EQ(books.size(), 2u);
	EXPECT_EQ(books[0].name, "mine");
	EXPECT_EQ(books[0].path, home + "/vexomat/books/mine.toml");
	EXPECT_EQ(books[1].name, "office");

	EXPECT_EQ(std::system(("rm -rf '" + std::string(top) + "'").c_str()), 0);
	// The environment belongs to the whole process; left set, these would point later tests at
	// folders that are gone.
	unsetenv("XDG_DATA_HOME");
	unsetenv("XDG_DATA_DIRS");
}
