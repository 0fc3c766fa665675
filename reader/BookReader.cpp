/*
 * Turns the bytes of a TOML phrase book into a LoadedBook, or into a list of problems with their
 * positions. The checks run in stages, each relying on the one before: size, then UTF-8 and NUL
 * bytes, then TOML syntax, then the tables and phrases. The builder first collects copies of all
 * phrases and, only if nothing failed, links them into one text that the book's tables point into.
 * Errors refuse the book, while warnings are reported beside it. The finished book keeps nothing
 * of the parsed file.
 */
#include "BookReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Header-only and without exceptions, so that the same parser goes into the C
// library and the web page, neither of which has a C++ run time to throw in.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace {

// A book with this many problems is shown the first of them; the rest only add
// to a list that nobody reads.
constexpr std::size_t kMostProblems = 100;

struct StyleKey {
	const char* key;
	int style;
};

// style is the index into the book's styles array, so these numbers fix which table of the file
// fills which style.
constexpr StyleKey kStyleKeys[] = {
	{"educated", 0},
	{"k12", 1},
	{"cold-fusion", 2},
};

// ReadStyle pairs these by position with its array of target tables; the two orders must change
// together.
constexpr const char* kTableKeys[] = {"intros", "bodies", "outros", "ends"};

constexpr char kDefaultTitle[] = "Dr. ";

// Appends to a list that the caller owns and that must outlive this object. Once the list is full,
// further problems are dropped without a sign, so whether an error occurred has to be remembered
// elsewhere, as BookBuilder does in fFailed.
class Problems {
public:
	explicit Problems(std::vector<BookProblem>& list) : fList(list) {}

	bool Full() const { return fList.size() >= kMostProblems; }

	void Error(int line, int column, std::string message)
	{
		Add(BookProblem::Kind::Error, line, column, std::move(message));
	}
	void Warning(int line, int column, std::string message)
	{
		Add(BookProblem::Kind::Warning, line, column, std::move(message));
	}
	void Error(const toml::node& at, std::string message)
	{
		Error(Line(at), Column(at), std::move(message));
	}
	void Warning(const toml::node& at, std::string message)
	{
		Warning(Line(at), Column(at), std::move(message));
	}

private:
	// Lines and columns count from 1, so a node without a position is reported at 1.
	static int Line(const toml::node& at) { return std::max(1, int(at.source().begin.line)); }
	static int Column(const toml::node& at) { return std::max(1, int(at.source().begin.column)); }

	void Add(BookProblem::Kind kind, int line, int column, std::string message)
	{
		if (!Full())
			fList.push_back(BookProblem{kind, line, column, std::move(message)});
	}

	std::vector<BookProblem>& fList;
};

// The length of the UTF-8 sequence that starts at bytes[0], or 0 when none does.
std::size_t SequenceLength(std::string_view bytes)
{
	// The caller passes at least one byte, since the lead is read unchecked; continuation checks
	// the bounds for the bytes after it.
	const auto byte = [&bytes](std::size_t n) { return static_cast<unsigned char>(bytes[n]); };
	const auto continuation = [&](std::size_t n) {
		return n < bytes.size() && (byte(n) & 0xC0) == 0x80;
	};
	const unsigned char lead = byte(0);
	if (lead < 0x80)
		return 1;
	// C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
	if (lead >= 0xC2 && lead <= 0xDF)
		return continuation(1) ? 2 : 0;
	if (lead >= 0xE0 && lead <= 0xEF) {
		if (!continuation(1) || !continuation(2))
			return 0;
		// No overlong forms, no surrogates.
		if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
			return 0;
		return 3;
	}
	if (lead >= 0xF0 && lead <= 0xF4) {
		if (!continuation(1) || !continuation(2) || !continuation(3))
			return 0;
		// F0 90 begins U+10000, the first character that needs four bytes, and F4 8F holds the
		// last one, U+10FFFF; second bytes outside these bounds are overlong or too large.
		if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
			return 0;
		return 4;
	}
	return 0;
}

// Every byte that is not UTF-8, and every NUL, by line and column (columns count
// characters, as the TOML parser's do). The parser never sees such a file.
void CheckBytes(std::string_view bytes, Problems& problems)
{
	int line = 1;
	int column = 1;
	std::size_t n = 0;
	while (n < bytes.size() && !problems.Full()) {
		const std::size_t length = SequenceLength(bytes.substr(n));
		char hex[8];
		std::snprintf(hex, sizeof hex, "0x%02X", unsigned(static_cast<unsigned char>(bytes[n])));
		if (length == 0) {
			problems.Error(line, column, std::string("not UTF-8: the byte ") + hex
				+ " starts no character");
			// A bad byte is passed alone and takes one column, so the check picks up again at the
			// next byte: in "a", FF, "b" the error is at 1:2 and "b" is column 3.
			n++;
		} else if (bytes[n] == '\0') {
			problems.Error(line, column, "a NUL byte, which no book may hold");
			n++;
		} else {
			n += length;
		}
		// n is already past the character, so its last byte is at n - 1. A newline is a single
		// byte, and no longer sequence ends in one.
		if (bytes[n - 1] == '\n') {
			line++;
			column = 1;
		} else {
			column++;
		}
	}
}

// What is wrong with one phrase, if anything: the errors that refuse the book.
std::optional<std::string> PhraseError(std::string_view phrase)
{
	if (phrase.size() > kMostPhraseBytes) {
		return "is " + std::to_string(phrase.size()) + " bytes long; a phrase may have at most "
			+ std::to_string(kMostPhraseBytes);
	}
	if (phrase.find('\0') != std::string_view::npos)
		return std::string("holds a NUL character, which no phrase may");
	// Stepping by two passes over the placeholder's letter: in "%T%F" the finds are at 0 and 2. A
	// doubled %% is no escape; its second % is refused as an unknown placeholder.
	for (std::size_t at = phrase.find('%'); at != std::string_view::npos;
		at = phrase.find('%', at + 2)) {
		if (at + 1 == phrase.size())
			return std::string("ends in a lone %; the placeholders are %T, %F and %I");
		const char next = phrase[at + 1];
		if (next != 'T' && next != 'F' && next != 'I') {
			return std::string("has the placeholder %") + next
				+ ", but the placeholders are %T, %F and %I";
		}
	}
	return std::nullopt;
}

// The warnings of a phrase that breaks a rule of the composition for its table.
void PhraseWarnings(std::string_view table, std::string_view phrase, const std::string& where,
	const toml::node& at, Problems& problems)
{
	if (table == "intros" && phrase.find('\n') != std::string_view::npos) {
		problems.Warning(at, where + " has a newline, but an intro is one line: "
			"the flame goes on after it with a blank line");
	}
	// Both a missing space and a second one are caught: "So." and "So.  " warn, "So. " does not.
	if (table == "bodies" && (!phrase.ends_with(' ') || phrase.ends_with("  "))) {
		problems.Warning(at, where + " does not end in exactly one space, so the body "
			"after it does not run on as one paragraph");
	}
}

}	// namespace

// Builds a LoadedBook from the parsed file, checking it on the way.
class BookBuilder {
public:
	// Good for one Build, which gives the book away. The root table and the problems are held by
	// reference and must outlive the builder.
	BookBuilder(const toml::table& root, Problems& problems)
		:
		fRoot(root),
		fProblems(problems),
		fBook(std::make_unique<LoadedBook>())
	{
	}

	// Reads everything even after an error, so that one run reports as many problems as it can.
	// The result is null when failed is set.
	std::unique_ptr<LoadedBook> Build(bool& failed)
	{
		ReadHeader();
		for (const StyleKey& style : kStyleKeys)
			ReadStyle(style);
		WarnOfUnknownKeys(fRoot, {"book", "educated", "k12", "cold-fusion"}, "");
		failed = fFailed;
		if (fFailed)
			return nullptr;
		// Linking comes last because it needs the full set of phrases to size the text before any
		// pointer into it is taken.
		Link();
		return std::move(fBook);
	}

private:
	// A list of phrases, and the table (of the PhraseBook) it goes into.
	struct Pending {
		// Points into the book on the heap, which stays in place while the builder holds it, so
		// Link can fill the table later.
		PhraseTable* table;
		std::vector<std::string> rows;
	};

	// Errors of the builder go through here rather than straight to fProblems, so that fFailed is
	// set even when the full list drops the message.
	void Error(const toml::node& at, std::string message)
	{
		fProblems.Error(at, std::move(message));
		fFailed = true;
	}

	void ReadHeader()
	{
		const toml::table* const book = fRoot["book"].as_table();
		if (book == nullptr) {
			if (fRoot.contains("book"))
				Error(*fRoot.get("book"), "book is not a table");
			else
				Error(fRoot, "the file has no [book] table, which names the book");
			return;
		}
		// An absent or bad name becomes empty here just so that reading can go on; the error
		// already noted keeps such a book from being returned.
		fBook->fName = ReadWord(*book, "book.name", "name", true).value_or("");
		fBook->fLanguage = ReadWord(*book, "book.language", "language", true).value_or("");
		// The title may be left out without an error, and then "Dr. " stands in.
		fTitle = ReadWord(*book, "book.title", "title", false).value_or(kDefaultTitle);
		if (const toml::node* const insults = book->get("insults"))
			ReadRows(*insults, "book.insults", "insults", &fBook->fBook.insults);
		else
			Error(*book, "[book] has no insults, the words %I puts in");
		WarnOfUnknownKeys(*book, {"name", "language", "title", "insults"}, "book.");
	}

	// Gives nothing both for an absent key and for a bad value. An absent key is an error only
	// when required; a value of the wrong type, too long or with a NUL is one in either case.
	std::optional<std::string> ReadWord(const toml::table& table, const std::string& where,
		const char* key, bool required)
	{
		const toml::node* const node = table.get(key);
		if (node == nullptr) {
			if (required)
				Error(table, "[book] has no " + std::string(key));
			return std::nullopt;
		}
		const std::optional<std::string_view> word = node->value<std::string_view>();
		if (!word) {
			Error(*node, where + " is not a string");
			return std::nullopt;
		}
		if (word->size() > kMostPhraseBytes || word->find('\0') != std::string_view::npos) {
			Error(*node, where + " is longer than " + std::to_string(kMostPhraseBytes)
				+ " bytes or holds a NUL character");
			return std::nullopt;
		}
		// The view points into the parsed file, so the word is copied to outlive it.
		return std::string(*word);
	}

	void ReadStyle(const StyleKey& style)
	{
		const std::string name = style.key;
		const toml::node* const node = fRoot.get(style.key);
		if (node == nullptr) {
			Error(fRoot, "the file has no [" + name + "] table, one of the three styles");
			return;
		}
		const toml::table* const table = node->as_table();
		if (table == nullptr) {
			Error(*node, name + " is not a table");
			return;
		}
		// The tables are filled in place through these pointers, but not before Link; until then
		// ReadRows only stores the pointer with its rows.
		PhraseStyle& target = fBook->fBook.styles[style.style];
		PhraseTable* const tables[] = {&target.intros, &target.bodies, &target.outros,
			&target.ends};
		for (std::size_t n = 0; n < std::size(kTableKeys); n++) {
			const char* const key = kTableKeys[n];
			if (const toml::node* const rows = table->get(key))
				ReadRows(*rows, name + "." + key, key, tables[n]);
			else
				Error(*table, "[" + name + "] has no " + key);
		}
		WarnOfUnknownKeys(*table, {"intros", "bodies", "outros", "ends"}, name + ".");
	}

	// Checks one list and queues it for Link. A list of the wrong type, an empty one or one with
	// too many rows is refused as a whole; a bad row is reported and skipped, so the rows after it
	// are checked too.
	void ReadRows(const toml::node& node, const std::string& where, std::string_view kind,
		PhraseTable* table)
	{
		const toml::array* const array = node.as_array();
		if (array == nullptr) {
			Error(node, where + " is not a list of strings");
			return;
		}
		if (array->empty()) {
			Error(node, where + " is empty; it needs at least one phrase");
			return;
		}
		if (array->size() > std::size_t(kMostRows)) {
			Error(node, where + " has " + std::to_string(array->size())
				+ " rows; a table may have at most " + std::to_string(kMostRows));
			return;
		}
		Pending pending{table, {}};
		pending.rows.reserve(array->size());
		for (std::size_t n = 0; n < array->size() && !fProblems.Full(); n++) {
			const toml::node& row = *array->get(n);
			// Rows are named from 0, so the third intro of the first style is
			// "educated.intros[2]".
			const std::string rowName = where + "[" + std::to_string(n) + "]";
			const std::optional<std::string_view> phrase = row.value<std::string_view>();
			if (!phrase) {
				Error(row, rowName + " is not a string");
				continue;
			}
			if (const std::optional<std::string> error = PhraseError(*phrase)) {
				Error(row, rowName + " " + *error);
				continue;
			}
			// Warnings leave the phrase in the book, unlike the errors above.
			PhraseWarnings(kind, *phrase, rowName, row, fProblems);
			pending.rows.emplace_back(*phrase);
		}
		fPending.push_back(std::move(pending));
	}

	// An unknown key is just a warning, so a book with extra keys still loads. The prefix
	// completes the name in the message, as in "educated.extra", and is empty for the root.
	void WarnOfUnknownKeys(const toml::table& table, std::initializer_list<std::string_view> known,
		const std::string& prefix)
	{
		for (const auto& [key, value] : table) {
			if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
				fProblems.Warning(value, "this reader knows no " + prefix + std::string(key.str())
					+ "; it is left out");
			}
		}
	}

	// Copies every phrase into the book's one text and points the tables at it.
	void Link()
	{
		// Each phrase and the title take one byte more for the closing NUL.
		std::size_t bytes = fTitle.size() + 1;
		std::size_t rows = 0;
		for (const Pending& pending : fPending) {
			rows += pending.rows.size();
			for (const std::string& row : pending.rows)
				bytes += row.size() + 1;
		}
		std::string& text = fBook->fText;
		text.reserve(bytes);
		// Offsets are kept while the text grows, since a pointer would go stale if the text moved.
		// With the phrases "Hi" and "Yo." they are 0 and 3, and the title starts at 7.
		std::vector<std::size_t> offsets;
		offsets.reserve(rows);
		for (const Pending& pending : fPending) {
			for (const std::string& row : pending.rows) {
				offsets.push_back(text.size());
				text.append(row).push_back('\0');
			}
		}
		const std::size_t titleOffset = text.size();
		text.append(fTitle).push_back('\0');

		// Pointers are taken only now that nothing more is appended. They stay good as long as
		// neither fText nor fRows is changed.
		std::vector<const char*>& pointers = fBook->fRows;
		pointers.reserve(rows);
		for (const std::size_t offset : offsets)
			pointers.push_back(text.data() + offset);
		// The tables share one array of pointers, each a run of it: lists of 3 and 2 rows start at
		// 0 and 3. This relies on fPending being walked in the same order as when the text was
		// filled.
		std::size_t next = 0;
		for (const Pending& pending : fPending) {
			*pending.table = PhraseTable{pointers.data() + next, int(pending.rows.size())};
			next += pending.rows.size();
		}
		// The title is NUL-terminated like the phrases, and its length leaves the NUL out.
		fBook->fBook.title = text.data() + titleOffset;
		fBook->fBook.titleLength = fTitle.size();
	}

	const toml::table& fRoot;
	Problems& fProblems;
	std::unique_ptr<LoadedBook> fBook;
	std::string fTitle = kDefaultTitle;
	std::vector<Pending> fPending;
	bool fFailed = false;
};

// Gives the file:line:column form that compilers use, such as "my.toml:3:7: warning: ..."; an
// error carries no label.
std::string DescribeProblem(std::string_view file, const BookProblem& problem)
{
	std::string text(file);
	text += ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": ";
	if (problem.kind == BookProblem::Kind::Warning)
		text += "warning: ";
	return text + problem.message;
}

bool BookReading::HasErrors() const
{
	return std::any_of(problems.begin(), problems.end(), [](const BookProblem& problem) {
		return problem.kind == BookProblem::Kind::Error;
	});
}

BookReading ReadBook(std::string_view bytes, std::string_view file)
{
	BookReading reading;
	Problems problems(reading.problems);
	if (bytes.size() > kMostBookBytes) {
		problems.Error(1, 1, "the file is " + std::to_string(bytes.size())
			+ " bytes long; a book may have at most " + std::to_string(kMostBookBytes));
		return reading;
	}
	CheckBytes(bytes, problems);
	// CheckBytes reports only errors, so a single entry is enough to stop before the parser.
	if (!reading.problems.empty())
		return reading;

	// With exceptions off, a syntax error comes back in the result, which has to be tested before
	// its table is used. The result must also live until Build returns, because the builder reads
	// from it.
	toml::parse_result parsed = toml::parse(bytes, file);
	if (!parsed) {
		const toml::parse_error& error = parsed.error();
		problems.Error(std::max(1, int(error.source().begin.line)),
			std::max(1, int(error.source().begin.column)),
			"not TOML: " + std::string(error.description()));
		return reading;
	}
	bool failed = false;
	std::unique_ptr<LoadedBook> book = BookBuilder(parsed.table(), problems).Build(failed);
	// The builder goes by its own order of keys, not the file's, so the problems are sorted by
	// position; stable, so that those at the same place stay in the order they were found.
	std::stable_sort(reading.problems.begin(), reading.problems.end(),
		[](const BookProblem& a, const BookProblem& b) {
			return a.line != b.line ? a.line < b.line : a.column < b.column;
		});
	if (!failed)
		reading.book = std::move(book);
	return reading;
}

BookReading ReadBookFile(const std::string& path)
{
	// Trouble with the file itself has no place in the text, so it is reported at 1:1.
	const auto refuse = [&path](std::string message) {
		BookReading reading;
		reading.problems.push_back(BookProblem{BookProblem::Kind::Error, 1, 1, std::move(message)});
		return reading;
	};
	const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return refuse(std::string("cannot be read: ") + std::strerror(errno));
	// Opening a directory for reading succeeds, so it is caught here, where the message can say
	// what it is.
	struct stat info {};
	if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
		close(fd);
		return refuse("cannot be read: it is a directory");
	}
	// One byte more than a book may have tells a file that is too large, however
	// large it is, without reading the rest of it.
	std::string bytes;
	bytes.resize(kMostBookBytes + 1);
	std::size_t size = 0;
	// A read may bring fewer bytes than asked for, so it is repeated until the end of the file or
	// a full buffer; a call interrupted by a signal is simply tried again.
	while (size < bytes.size()) {
		const ssize_t n = read(fd, bytes.data() + size, bytes.size() - size);
		if (n == 0)
			break;
		if (n < 0) {
			if (errno == EINTR)
				continue;
			// Kept because close may change errno.
			const int error = errno;
			close(fd);
			return refuse(std::string("cannot be read: ") + std::strerror(error));
		}
		size += std::size_t(n);
	}
	close(fd);
	if (size > kMostBookBytes)
		return refuse("the file is larger than " + std::to_string(kMostBookBytes)
			+ " bytes, the most a book may have");
	// Cuts off the unused rest of the buffer, whose zero bytes would otherwise be reported as
	// NULs.
	bytes.resize(size);
	return ReadBook(bytes, path);
}
