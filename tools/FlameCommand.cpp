/*
 * Turns a command line into a FlameCommand and carries it out. ParseFlameArguments stops at the
 * first mistake and leaves its text in error; RunFlameCommand expects a command parsed without
 * one. It answers help, version, listing and checking first, and otherwise opens the book and the
 * reply once and composes the requested number of flames from a single random sequence. The flames
 * use pointers into the command, the loaded book and the reply, so these must outlive the loop.
 * The exit status is 0 for success, 1 when output cannot be written and 2 when an argument, book
 * or reply cannot be used.
 */
#include "FlameCommand.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <BookReader.h>
#include <BookShelf.h>
#include <Composition.h>
#include <PhraseBook.h>
#include <String.h>

namespace {

// Written between flames and not after the last. The leading newline puts the % on a line of its
// own even when the flame before it does not end its last line.
constexpr char kSeparator[] = "\n%\n";

// Parses an optionally negative decimal integer that must fit [low, high].
// Returns an error text, empty on success.
std::string ParseNumber(std::string_view option, std::string_view text, std::int64_t low,
	std::int64_t high, std::int64_t& value)
{
	const std::string quoted = "'" + std::string(text) + "'";
	// Needed because from_chars stops quietly at the first other character. The search starts
	// after a leading minus sign, so a lone "-" would pass it and is ruled out separately.
	const bool digits = !text.empty()
		&& text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string_view::npos
		&& text != "-";
	if (!digits)
		return std::string(option) + " needs a whole number, not " + quoted;
	std::int64_t parsed = 0;
	const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
	// The status must be checked as well as the range: on overflow from_chars leaves parsed at 0,
	// so a 23-digit seed would otherwise count as a valid 0.
	if (status == std::errc::result_out_of_range || end != text.data() + text.size()
		|| parsed < low || parsed > high) {
		// INT64_MAX stands for no upper limit, so --count 0 is told "takes 1 or more" instead of
		// being shown a huge number.
		if (high == INT64_MAX)
			return std::string(option) + " takes " + std::to_string(low) + " or more, not " + quoted;
		return std::string(option) + " takes " + std::to_string(low) + " to "
			+ std::to_string(high) + ", not " + quoted;
	}
	// Reached only on success; after an error the caller's value is what it was before.
	value = parsed;
	return {};
}

// The three names are shorthand for 0, 1 and 2. Any other whole number that fits 32 bits is passed
// on as it is, negative ones included.
std::string ParseStyle(std::string_view text, int& style)
{
	if (text == "educated") {
		style = 0;
		return {};
	}
	if (text == "k12") {
		style = 1;
		return {};
	}
	if (text == "cold-fusion") {
		style = 2;
		return {};
	}
	std::int64_t value = 0;
	std::string error = ParseNumber("--style", text, INT32_MIN, INT32_MAX, value);
	// ParseNumber's own message would not mention the three names, so it is replaced, also for
	// numbers out of range.
	if (!error.empty()) {
		return "--style takes educated, k12, cold-fusion or a whole number, not '"
			+ std::string(text) + "'";
	}
	style = int(value);
	return {};
}

// One "--name" or "--name=value" argument.
struct Option {
	std::string_view name;
	// Null when there is no '=', but an empty text for "--from=". The parser depends on the
	// difference: only null makes it take the next argument.
	std::optional<std::string_view> inlineValue;
};

// Splits at the first '=' only, so "--from=a=b" gives the value "a=b". Both parts are views into
// the argument and last as long as it does.
Option SplitOption(std::string_view argument)
{
	const auto equals = argument.find('=');
	if (equals == std::string_view::npos)
		return {argument, std::nullopt};
	return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// A row here is enough for a new flag that sets an option bit: IsFlag and SetFlag both read this
// table. Flags that set a field of their own must be named in both functions.
constexpr std::pair<std::string_view, int> kFlagOptions[] = {
	{"--putz", kOptionPutz},
	{"--disbelief", kOptionDisbelief},
	{"--caps", kOptionCapitals},
};

// A name added here also needs a branch in SetValue, whose final branches treat whatever is left
// as --reply.
constexpr std::string_view kValueOptions[] = {
	"--style", "--from", "--target", "--titles", "--seed", "--count", "--reply", "--book",
	"--check-book",
};

bool IsFlag(std::string_view name)
{
	const auto named = [name](const auto& flag) { return flag.first == name; };
	return name == "--help" || name == "--version" || name == "--list-books"
		|| std::ranges::any_of(kFlagOptions, named);
}

void SetFlag(std::string_view name, FlameCommand& command)
{
	if (name == "--help")
		command.help = true;
	if (name == "--version")
		command.version = true;
	if (name == "--list-books")
		command.listBooks = true;
	for (const auto& [flag, option] : kFlagOptions) {
		if (flag == name)
			command.options |= option;
	}
}

bool TakesValue(std::string_view name)
{
	return std::ranges::find(kValueOptions, name) != std::ranges::end(kValueOptions);
}

// Sets the option that TakesValue() names; returns an error text, empty on success.
std::string SetValue(std::string_view name, std::string_view text, FlameCommand& command)
{
	std::int64_t number = 0;
	std::string error;
	if (name == "--style") {
		error = ParseStyle(text, command.style);
	} else if (name == "--from") {
		// Without the test an empty name would reach the composer; an empty value stands for the
		// stock name, as the usage text says.
		command.from = text.empty() ? "Yours Truly" : std::string(text);
	} else if (name == "--target") {
		command.target = text.empty() ? "Mr. Bozo" : std::string(text);
	} else if (name == "--titles") {
		// After an error number is still 0 and is stored all the same; that does no harm, as the
		// parser stops and reports the error.
		error = ParseNumber(name, text, 0, 6, number);
		command.titles = int(number);
	} else if (name == "--seed") {
		error = ParseNumber(name, text, 0, UINT32_MAX, number);
		// The range check just made ensures that the cast loses nothing.
		command.seed = std::uint32_t(number);
	} else if (name == "--count") {
		error = ParseNumber(name, text, 1, INT64_MAX, command.count);
	} else if (name == "--book") {
		if (text.empty())
			error = "--book needs a file or the name of a book";
		command.book = std::string(text);
	} else if (name == "--check-book") {
		if (text.empty())
			error = "--check-book needs a file";
		command.checkBook = std::string(text);
	} else if (text.empty()) {
		error = "--reply needs a file name, or - for standard input";
	} else {
		command.reply = std::string(text);
	}
	return error;
}

// The text to answer. A regular file is mapped, so that only the pages the reply
// quotes are ever read from it; standard input and other files are read whole.
class ReplySource {
public:
	ReplySource() = default;
	// The destructor unmaps the memory, so a copy would unmap the same range a second time.
	ReplySource(const ReplySource&) = delete;
	ReplySource& operator=(const ReplySource&) = delete;
	~ReplySource()
	{
		if (fMap != nullptr)
			munmap(fMap, fMapSize);
	}

	// Returns an error text, empty on success.
	std::string Open(const std::string& path, std::FILE* in)
	{
		// Only the exact text "-" means standard input; a file of that name can be given as "./-".
		const bool fromStdin = path == "-";
		// Reading goes through the descriptor and bypasses the stream's buffer, so nothing may
		// have been read from in before this.
		const int fd = fromStdin ? fileno(in) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			return "cannot read '" + path + "': " + std::strerror(errno);
		std::string error;
		struct stat info {};
		// Opening a directory for reading succeeds, so it has to be refused here. An empty file is
		// read and not mapped, because mmap rejects a length of 0, and reading is also the way out
		// when mapping fails for another reason.
		if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
			error = "cannot read '" + path + "': it is a directory";
		else if (fromStdin || !S_ISREG(info.st_mode) || info.st_size == 0 || !Map(fd, info))
			error = ReadAll(fd, path);
		// A mapping stays valid after its descriptor is closed. Standard input belongs to the
		// caller and stays open.
		if (!fromStdin)
			close(fd);
		return error;
	}

	// Gives the start and end of the text inside this object, so the result must not be used after
	// it is gone. Before Open(), or for an empty text, the two are equal.
	ReplyText Text() const
	{
		const char* const begin = fMap != nullptr ? static_cast<const char*>(fMap) : fBytes.data();
		return {begin, begin + (fMap != nullptr ? fMapSize : fBytes.size())};
	}

private:
	bool Map(int fd, const struct stat& info)
	{
		void* const map = mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
		if (map == MAP_FAILED)
			return false;
		// Set only once mmap has succeeded: MAP_FAILED is not null, and the destructor would try
		// to unmap it.
		fMap = map;
		fMapSize = std::size_t(info.st_size);
		return true;
	}

	std::string ReadAll(int fd, const std::string& path)
	{
		std::vector<char> buffer(1 << 16);
		for (;;) {
			const ssize_t n = read(fd, buffer.data(), buffer.size());
			if (n == 0)
				return {};
			if (n < 0) {
				// A signal that arrives before any data is no failure; the read is simply tried
				// again.
				if (errno == EINTR)
					continue;
				return "cannot read '" + path + "': " + std::strerror(errno);
			}
			fBytes.append(buffer.data(), std::size_t(n));
		}
	}

	void* fMap = nullptr;
	std::size_t fMapSize = 0;
	std::string fBytes;
};

// A --book argument stands for a file when it has a '/' or ends in ".toml", and
// for a book on the shelf (BookShelf.h) otherwise.
bool IsBookFile(std::string_view argument)
{
	return argument.find('/') != std::string_view::npos || argument.ends_with(".toml");
}

void PrintProblems(std::string_view file, const BookReading& reading, std::FILE* err)
{
	for (const BookProblem& problem : reading.problems)
		std::fprintf(err, "%s\n", DescribeProblem(file, problem).c_str());
}

// The book --book names: the built-in one for its own name, without reading
// anything. Null, with the reason on err, when there is no such book or it has
// errors; warnings are --check-book's to show.
std::unique_ptr<LoadedBook> OpenBook(const std::string& argument, std::FILE* err,
	bool& builtIn)
{
	// Tells the two null results apart: null with builtIn set means use the built-in book, null
	// without it means failure.
	builtIn = argument == kBuiltInBookName;
	if (builtIn)
		return nullptr;
	std::string path = argument;
	if (!IsBookFile(argument)) {
		// Checked before the search, so that a text that is no proper book name is never looked up
		// in the folders.
		if (!IsBookName(argument)) {
			std::fprintf(err, "vexomat-flame: '%s' is not the name of a book\n", argument.c_str());
			return nullptr;
		}
		const std::optional<std::string> found = FindBook(argument);
		if (!found) {
			std::fprintf(err, "vexomat-flame: there is no book called '%s' (--list-books lists "
				"them)\n", argument.c_str());
			return nullptr;
		}
		path = *found;
	}
	BookReading reading = ReadBookFile(path);
	if (reading.book == nullptr) {
		PrintProblems(path, reading, err);
		std::fprintf(err, "vexomat-flame: the book '%s' cannot be used\n", path.c_str());
	}
	// The explicit move is needed: book is a member of a local, which a return statement does not
	// move from by itself.
	return std::move(reading.book);
}

// --list-books: one line a book, its name, the name and language it gives itself
// and where it is, separated by tabs.
int ListBookShelf(std::FILE* out)
{
	std::fprintf(out, "%s\tClassic\ten\t(built in)\n", kBuiltInBookName);
	for (const ShelvedBook& shelved : ListBooks()) {
		// OpenBook gives the built-in book for this name without looking at the shelf, so a shelf
		// file of the same name could not be reached by it and is left out.
		if (shelved.name == kBuiltInBookName)
			continue;
		const BookReading reading = ReadBookFile(shelved.path);
		if (reading.book != nullptr) {
			std::fprintf(out, "%s\t%s\t%s\t%s\n", shelved.name.c_str(),
				reading.book->Name().c_str(), reading.book->Language().c_str(),
				shelved.path.c_str());
		} else {
			// A broken book does not end the listing. Its line keeps the four tab-separated
			// fields, with the language empty, so a script can still split it.
			std::fprintf(out, "%s\t(has errors: --check-book shows them)\t\t%s\n",
				shelved.name.c_str(), shelved.path.c_str());
		}
	}
	// Output is buffered, so a full device may show only at the flush.
	return std::fflush(out) == 0 ? 0 : 1;
}

// --check-book: every problem on err, and on out what the book is when it can be used.
int CheckBook(const std::string& path, std::FILE* out, std::FILE* err)
{
	const BookReading reading = ReadBookFile(path);
	PrintProblems(path, reading, err);
	if (reading.book == nullptr)
		return 2;
	// With a usable book, whatever problems remain are warnings; errors would have left the book
	// null.
	const std::size_t warnings = reading.problems.size();
	std::fprintf(out, "%s: the book \"%s\" (%s) can be used", path.c_str(),
		reading.book->Name().c_str(), reading.book->Language().c_str());
	if (warnings > 0)
		std::fprintf(out, ", with %zu warning%s", warnings, warnings == 1 ? "" : "s");
	std::fputs("\n", out);
	return std::fflush(out) == 0 ? 0 : 1;
}

}	// namespace

const char* FlameUsage()
{
	// The limits and defaults quoted here are enforced elsewhere, in SetValue and FlameCommand's
	// defaults, and must be changed together with them.
	return
		"Usage: vexomat-flame [OPTION]...\n"
		"Compose a flame and write it to standard output.\n"
		"\n"
		"  --style educated|k12|cold-fusion|N   flame style (default educated)\n"
		"  --from NAME        sender's name (default \"Yours truly\")\n"
		"  --target NAME      target's name (default \"Mr. Bozo\")\n"
		"  --titles N         number of \"Dr.\" titles before the target, 0 to 6\n"
		"  --putz             end with the putz trailer\n"
		"  --disbelief        add the disbelief footnote\n"
		"  --caps             write the phrases in capitals\n"
		"  --reply FILE|-     answer the text in FILE (- for standard input)\n"
		"  --seed N           seed the random source with N (0 to 4294967295)\n"
		"  --count N          compose N flames, separated by a line holding \"%\"\n"
		"  --book FILE|NAME   compose from the phrase book in FILE, or the one called NAME\n"
		"  --list-books       list the books that --book finds by name, and exit\n"
		"  --check-book FILE  check the phrase book in FILE, and exit (2 if it has errors)\n"
		"  --help             show this help and exit\n"
		"  --version          show the version and exit\n"
		"\n"
		"An empty --from or --target takes \"Yours Truly\" or \"Mr. Bozo\".\n"
		"The same seed, options and book always give the same flames.\n"
		"Books are found by name in $XDG_DATA_HOME/vexomat/books and in vexomat/books\n"
		"of each folder of $XDG_DATA_DIRS; a FILE has a '/' or ends in .toml.\n";
}

FlameArguments ParseFlameArguments(int argc, const char* const argv[])
{
	FlameArguments result;
	// Starts at 1 to skip the program name. Options are applied as they come, so a repeated value
	// replaces the earlier one, while flags add up.
	for (int n = 1; n < argc && result.error.empty(); n++) {
		const std::string_view argument = argv[n];
		if (!argument.starts_with("--")) {
			result.error = "unexpected argument '" + std::string(argument) + "'";
			break;
		}
		const Option option = SplitOption(argument);
		if (IsFlag(option.name)) {
			// A flag never takes the next argument either: in "--putz yes" the second word is
			// refused as unexpected.
			if (option.inlineValue)
				result.error = std::string(option.name) + " takes no value";
			else
				SetFlag(option.name, result.command);
		} else if (!TakesValue(option.name)) {
			result.error = "unknown option '" + std::string(option.name) + "'";
		} else if (option.inlineValue) {
			result.error = SetValue(option.name, *option.inlineValue, result.command);
		} else if (n + 1 < argc) {
			// The next argument, whatever it begins with (so --style -1 works).
			result.error = SetValue(option.name, argv[++n], result.command);
		} else {
			result.error = std::string(option.name) + " needs a value";
		}
	}
	return result;
}

int RunFlameCommand(const FlameCommand& command, std::FILE* in, std::FILE* out,
	std::FILE* err)
{
	// The order decides when several of these are given: help comes before version, then the
	// listing, then the check. None of them opens the reply or composes anything.
	if (command.help) {
		std::fputs(FlameUsage(), out);
		return std::fflush(out) == 0 ? 0 : 1;
	}
	if (command.version) {
		std::fputs("vexomat-flame " VEXOMAT_VERSION "\n", out);
		return std::fflush(out) == 0 ? 0 : 1;
	}

	if (command.listBooks)
		return ListBookShelf(out);
	if (command.checkBook)
		return CheckBook(*command.checkBook, out, err);

	// Starts as true so that leaving out --book leads to the built-in book, just as naming it
	// does.
	bool builtIn = true;
	std::unique_ptr<LoadedBook> book;
	if (command.book) {
		book = OpenBook(*command.book, err, builtIn);
		if (book == nullptr && !builtIn)
			return 2;
	}

	// Opened once, outside the loop, so that several flames can answer the same standard input.
	ReplySource source;
	if (command.reply) {
		const std::string error = source.Open(*command.reply, in);
		if (!error.empty()) {
			std::fprintf(err, "vexomat-flame: %s\n", error.c_str());
			return 2;
		}
	}
	const ReplyText reply = source.Text();

	// On rand(), seeded as the desktop program seeds it.
	std::srand(command.seed ? *command.seed : unsigned(std::time(nullptr)));
	// The seed is set once, before the loop. Seeding for every flame would make a run with --seed
	// and --count 3 write the same flame three times.
	LibcRand random;
	// Holds pointers to the command's strings and to the loaded book, not to temporaries, so it
	// can serve every round of the loop.
	const FlameRequest request{command.style,
		FlameNames{command.target.c_str(), command.from.c_str(), command.titles}, command.options,
		book != nullptr ? &book->Book() : &kBuiltInBook};

	for (std::int64_t n = 0; n < command.count; n++) {
		BString flame;
		// Null means that no reply was asked for; an empty reply file still passes a pointer, to
		// an empty text.
		ComposeFlame(flame, request, command.reply ? &reply : nullptr, random);
		if (n > 0)
			std::fputs(kSeparator, out);
		std::fwrite(flame.String(), 1, flame.Size(), out);
		// Stops at the first failed write, as a large --count would otherwise go on composing
		// flames that nobody receives.
		if (std::ferror(out))
			break;
	}
	// The flush brings out errors for data still in the buffer, and ferror covers a write that
	// failed earlier in the loop.
	if (std::fflush(out) != 0 || std::ferror(out)) {
		std::fprintf(err, "vexomat-flame: cannot write the flame: %s\n", std::strerror(errno));
		return 1;
	}
	return 0;
}
