// vexomat-flame, as a script calls it: the process's output, errors and exit status,
// and that its flames are the engine's flames.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <Composition.h>
#include <Expansion.h>
#include <String.h>

#include "FlameCommand.h"

// Checks vexomat-flame from outside and from inside. RunCommand starts it as a child process,
// feeds its standard input and collects both outputs, while RunHere calls the same parsing and
// composing code in the test process and collects through temporary files. EngineFlames builds the
// expected text straight from ComposeFlame, so the tests compare bytes with the engine and not
// with stored flames. EngineFlames and RunHere share the process's rand() state and seed it afresh
// on every call, so earlier tests do not affect them. Environment variables set by a test reach a
// child through environ.
extern char** environ;

namespace {

struct Result {
	int status = -1;
	std::string out;
	std::string err;
	// Filled by RunCommand only; RunHere leaves it at 0, since it has no process of its own to
	// measure.
	long peakKiB = 0;	// the process's peak resident memory
};

// Runs the command with the given arguments and standard input.
Result RunCommand(const std::vector<std::string>& arguments, const std::string& input = "")
{
	// Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 below
	// do not carry the flag. If the child inherited the write end of its own input, it would never
	// see end of file there.
	int in[2], out[2], err[2];
	EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
	EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
	EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, in[0], 0);
	posix_spawn_file_actions_adddup2(&actions, out[1], 1);
	posix_spawn_file_actions_adddup2(&actions, err[1], 2);

	std::vector<char*> argv;
	std::string program = VEXOMAT_FLAME_PATH;
	argv.push_back(program.data());
	// posix_spawn wants writable char pointers, so argv points into these copies. The vector must
	// not grow or change once the pointers are taken.
	std::vector<std::string> copies = arguments;
	for (std::string& argument : copies)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	pid_t pid = -1;
	EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
	posix_spawn_file_actions_destroy(&actions);
	// The parent has to drop the child's ends: while it still held a write end of out or err,
	// read() would never report end of file and the loop below would not finish.
	close(in[0]);
	close(out[1]);
	close(err[1]);

	Result result;
	std::size_t written = 0;
	// With no input the child gets end of file at once. The -1 makes poll() skip the third entry,
	// and the count of open descriptors then starts at 2 instead of 3.
	if (input.empty()) {
		close(in[1]);
		in[1] = -1;
	}
	pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
	int open = 2 + (in[1] >= 0 ? 1 : 0);
	// Runs until both outputs have reached end of file and the input is written or refused. Both
	// outputs are served in turn, so a child that fills one pipe is not left waiting while the
	// other is read.
	while (open > 0) {
		if (poll(fds, 3, -1) < 0)
			break;
		for (int n = 0; n < 2; n++) {
			// POLLHUP counts as readable, because a closed pipe may still hold data; only a read()
			// of 0 or an error ends the stream.
			if (fds[n].fd >= 0 && (fds[n].revents & (POLLIN | POLLHUP)) != 0) {
				char buffer[65536];
				const ssize_t got = read(fds[n].fd, buffer, sizeof buffer);
				if (got <= 0) {
					close(fds[n].fd);
					fds[n].fd = -1;
					open--;
				} else {
					(n == 0 ? result.out : result.err).append(buffer, std::size_t(got));
				}
			}
		}
		if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
			const ssize_t put = write(fds[2].fd, input.data() + written, input.size() - written);
			if (put > 0)
				written += std::size_t(put);
			if (put <= 0 || written == input.size()) {
				close(fds[2].fd);
				fds[2].fd = -1;
				open--;
			}
		}
	}
	int status = 0;
	// wait4 gives the usage of this one child, where getrusage would give figures over all
	// children waited for. Linux reports ru_maxrss in KiB.
	struct rusage usage {};
	wait4(pid, &status, 0, &usage);
	result.peakKiB = usage.ru_maxrss;
	// A child ended by a signal gives 128 plus the signal number, as a shell does: signal 11
	// becomes 139, which cannot be taken for the expected 0, 1 or 2.
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	return result;
}

// The flames the command should write for these settings, joined by its separator. The seed is set
// once, so the second flame goes on from where the first left the random sequence. The title count
// travels in the global vPHD, which is put back to 0 for the next caller. ComposeFlame takes the
// target before the sender, the reverse of the order here.
std::string EngineFlames(unsigned seed, int count, int style, const char* from,
	const char* target, int titles, int options, const char* reply)
{
	std::srand(seed);
	vPHD = titles;
	std::string flames;
	for (int n = 0; n < count; n++) {
		BString S;
		ComposeFlame(S, style, target, from, options, reply);
		if (n > 0)
			flames += "\n%\n";
		flames += S.String();
	}
	vPHD = 0;
	return flames;
}

// A file holding the given contents for as long as the object lives. Keep the object in a named
// variable until the last command that reads the path has ended.
class TempFile {
public:
	explicit TempFile(const std::string& contents)
	{
		// mkstemp writes the chosen name over the X's, so this has to be a writable array and not
		// a pointer to a literal.
		char name[] = "/tmp/vexomat-flame-test-XXXXXX";
		const int fd = mkstemp(name);
		EXPECT_GE(fd, 0);
		EXPECT_EQ(write(fd, contents.data(), contents.size()), ssize_t(contents.size()));
		close(fd);
		fPath = name;
	}
	~TempFile() { unlink(fPath.c_str()); }
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

}	// namespace

TEST(FlameCommand, ArgumentsParseInBothFormsAndTheLastWins)
{
	// Style and sender are each given twice, in both forms: k12 then -1, an empty name then Me.
	// The later one must win, and the -1 and the lone - must be taken as values although they
	// begin with a dash.
	const char* argv[] = {"vexomat-flame", "--style", "k12", "--style=-1", "--from=", "--target",
		"", "--titles=6", "--putz", "--caps", "--seed", "4294967295", "--count=3",
		"--reply", "-", "--from", "Me"};
	const FlameArguments parsed = ParseFlameArguments(int(std::size(argv)), argv);
	ASSERT_EQ(parsed.error, "");
	EXPECT_EQ(parsed.command.style, -1);
	EXPECT_EQ(parsed.command.from, "Me");
	EXPECT_EQ(parsed.command.target, "Mr. Bozo");
	EXPECT_EQ(parsed.command.titles, 6);
	EXPECT_EQ(parsed.command.options, kOptionPutz | kOptionCapitals);
	EXPECT_EQ(parsed.command.seed, 4294967295u);
	EXPECT_EQ(parsed.command.count, 3);
	EXPECT_EQ(parsed.command.reply, "-");

	// An explicitly empty sender gives "Yours Truly" with a capital T, unlike the "Yours truly"
	// that the other tests expect when --from is left out.
	const char* defaults[] = {"vexomat-flame", "--from", ""};
	const FlameArguments plain = ParseFlameArguments(3, defaults);
	EXPECT_EQ(plain.command.from, "Yours Truly");
	EXPECT_EQ(plain.command.target, "Mr. Bozo");
	EXPECT_EQ(plain.command.style, 0);
	EXPECT_FALSE(plain.command.seed.has_value());

	for (const auto& [name, style] : std::vector<std::pair<const char*, int>>{
			{"educated", 0}, {"k12", 1}, {"cold-fusion", 2}, {"3", 3}, {"-2147483648", INT32_MIN}}) {
		const char* args[] = {"vexomat-flame", "--style", name};
		const FlameArguments styled = ParseFlameArguments(3, args);
		EXPECT_EQ(styled.error, "") << name;
		EXPECT_EQ(styled.command.style, style) << name;
	}
}

TEST(FlameCommand, BadArgumentsExitTwoWithOneLineAndNoOutput)
{
	// Several cases sit one step outside a range: 2147483648 for a 32-bit style, 7 for titles,
	// 4294967296 for the seed, 0 for the count. The 23-digit seed does not even fit 64 bits. In
	// the last case, valid options come before the stray word and still nothing may be composed.
	const std::vector<std::vector<std::string>> cases = {
		{"--bogus"}, {"extra"}, {"-s", "1"}, {"--style"}, {"--style", "hot"},
		{"--style", "2147483648"}, {"--titles", "7"}, {"--titles", "-1"}, {"--titles", "two"},
		{"--titles="}, {"--seed", "-1"}, {"--seed", "4294967296"},
		{"--seed", "99999999999999999999999"}, {"--seed", " 5"}, {"--seed", "+5"},
		{"--count", "0"}, {"--count", "-3"}, {"--count"}, {"--putz=yes"}, {"--help=1"},
		{"--reply", "/nonexistent/file"}, {"--reply", "/tmp"}, {"--reply="},
		{"--seed", "1", "--count", "2", "trailing"},
	};
	for (const auto& arguments : cases) {
		const Result result = RunCommand(arguments);
		std::string shown;
		for (const std::string& argument : arguments)
			shown += argument + " ";
		EXPECT_EQ(result.status, 2) << shown;
		EXPECT_EQ(result.out, "") << shown;
		// Has to stop the test here: for an empty text, size() - 1 wraps round to npos, which is
		// also what find() returns, so the check below would pass.
		ASSERT_FALSE(result.err.empty()) << shown;
		EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << shown << ": " << result.err;
	}
}

TEST(FlameCommand, HelpAndVersion)
{
	const Result help = RunCommand({"--help"});
	EXPECT_EQ(help.status, 0);
	EXPECT_NE(help.out.find("--reply FILE|-"), std::string::npos);
	EXPECT_EQ(help.err, "");

	const Result version = RunCommand({"--version"});
	EXPECT_EQ(version.status, 0);
	EXPECT_EQ(version.out, "vexomat-flame 1.1.0\n");
}

TEST(FlameCommand, SameSeedSameBytesAsTheEngine)
{
	// The options column is the sum of the flag bits: --disbelief is 1, --putz 2 and --caps 4, so
	// --putz with --disbelief gives 3.
	const struct {
		std::vector<std::string> arguments;
		unsigned seed;
		int count, style;
		const char *from, *target;
		int titles, options;
	} cases[] = {
		{{"--seed", "1"}, 1, 1, 0, "Yours truly", "Mr. Bozo", 0, 0},
		{{"--seed=4294967295", "--style", "k12", "--titles", "3", "--putz", "--disbelief"},
			4294967295u, 1, 1, "Yours truly", "Mr. Bozo", 3, 3},
		{{"--seed", "7", "--style", "3", "--from", "Me", "--target", "You", "--caps", "--count", "4"},
			7, 4, 3, "Me", "You", 0, 4},
		{{"--seed", "0", "--style=-1", "--from=", "--target="}, 0, 1, -1, "Yours Truly", "Mr. Bozo",
			0, 0},
	};
	for (const auto& c : cases) {
		const Result first = RunCommand(c.arguments);
		const Result second = RunCommand(c.arguments);
		ASSERT_EQ(first.status, 0) << first.err;
		EXPECT_EQ(first.out, second.out);
		EXPECT_EQ(first.out, EngineFlames(c.seed, c.count, c.style, c.from, c.target, c.titles,
			c.options, nullptr));
		EXPECT_EQ(first.err, "");
	}
}

TEST(FlameCommand, RepliesQuoteAFileOrStandardInputReadOnce)
{
	// Three flames from one text show that it is kept after the first: standard input cannot be
	// read a second time.
	const std::string text = "You are all wrong about tabs.\nSpaces are the one true way.\n\n"
		"And another thing: %T is not a name.\n";
	const TempFile file(text);

	const Result fromFile = RunCommand({"--seed", "5", "--reply", file.Path(), "--count", "3"});
	ASSERT_EQ(fromFile.status, 0) << fromFile.err;
	EXPECT_EQ(fromFile.out, EngineFlames(5, 3, 0, "Yours truly", "Mr. Bozo", 0, 0, text.c_str()));
	EXPECT_NE(fromFile.out.find("> You are all wrong about tabs."), std::string::npos);

	const Result fromStdin = RunCommand({"--seed", "5", "--reply", "-", "--count", "3"}, text);
	EXPECT_EQ(fromStdin.status, 0);
	EXPECT_EQ(fromStdin.out, fromFile.out);

	// An empty reply is not the same as no reply: the engine is given "" here and not null, and
	// nothing may be quoted.
	const TempFile empty("");
	const Result emptyReply = RunCommand({"--seed", "9", "--reply", empty.Path()});
	EXPECT_EQ(emptyReply.status, 0);
	EXPECT_EQ(emptyReply.out, EngineFlames(9, 1, 0, "Yours truly", "Mr. Bozo", 0, 0, ""));
	EXPECT_EQ(emptyReply.out.find("> "), std::string::npos);

	// Bytes are passed on as they are; quoting ends at a NUL as for a dropped text.
	const std::string binary("caf\xe9 au lait is not coffee\0hidden", 34);
	// The length 34 is 26 bytes of text, the NUL, the 6 bytes of "hidden" and the literal's own
	// final NUL. Without a length the string would end at the first NUL and the file would not
	// hold the hidden part.
	const TempFile raw(binary);
	const Result rawReply = RunCommand({"--seed", "3", "--reply", raw.Path()});
	// c_str() makes the engine stop at the first NUL, so the expected flame is made from the 26
	// bytes before it.
	EXPECT_EQ(rawReply.out, EngineFlames(3, 1, 0, "Yours truly", "Mr. Bozo", 0, 0, binary.c_str()));
	EXPECT_EQ(rawReply.out.find("hidden"), std::string::npos);
}

TEST(FlameCommand, AReplyReadsOnlyWhatItQuotes)
{
	// A reply stops quoting once it is past 2000 bytes, so of a file of many
	// paragraphs only the first few pages are ever read: the process stays as small
	// as with a short file, and writes the same flame the engine makes of the text.
	std::string text;
	const std::string paragraph = "A paragraph of a long text, which the reply quotes only in part.\n"
		"It has two lines.\n\n";
	// Grows to at least 32 MiB, four times the 8 MiB of extra memory allowed below, so reading the
	// whole file into memory would show clearly.
	while (text.size() < (32u << 20))
		text += paragraph;
	const TempFile big(text);
	const TempFile small(paragraph);

	const Result few = RunCommand({"--seed", "11", "--reply", small.Path()});
	const Result many = RunCommand({"--seed", "11", "--reply", big.Path(), "--count", "3"});
	ASSERT_EQ(many.status, 0) << many.err;
	EXPECT_EQ(many.out, EngineFlames(11, 3, 0, "Yours truly", "Mr. Bozo", 0, 0, text.c_str()));
	EXPECT_LT(many.peakKiB, few.peakKiB + 8 * 1024) << "the file was read further than quoted";
}

TEST(FlameCommand, WithoutSeedFlamesStillComeOut)
{
	// With no seed the flames depend on the time, so only the exit status, the separator and the
	// silence on err can be checked.
	const Result result = RunCommand({"--count", "2"});
	EXPECT_EQ(result.status, 0);
	EXPECT_NE(result.out.find("\n%\n"), std::string::npos);
	EXPECT_EQ(result.err, "");
}

TEST(FlameCommand, FailedWriteIsReported)
{
	// Standard output on a full device.
	int status = std::system(VEXOMAT_FLAME_PATH " --seed 1 --count 1000 > /dev/full 2>/dev/null");
	// system() returns the shell's wait status, and the shell passes on the exit status of the
	// command, so a 1 here is the command's own.
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 1);
}

namespace {

// Runs the command in this process, as main() does, and gives what it wrote.
Result RunHere(const std::vector<std::string>& arguments)
{
	// The pointers refer to the caller's strings, which outlive the parsing; the first entry
	// stands for the program name that the parser skips.
	std::vector<const char*> argv = {"vexomat-flame"};
	for (const std::string& argument : arguments)
		argv.push_back(argument.c_str());
	const FlameArguments parsed = ParseFlameArguments(int(argv.size()), argv.data());
	EXPECT_EQ(parsed.error, "");
	std::FILE* const out = std::tmpfile();
	std::FILE* const err = std::tmpfile();
	Result result;
	result.status = RunFlameCommand(parsed.command, stdin, out, err);
	for (auto [file, text] : {std::pair{out, &result.out}, std::pair{err, &result.err}}) {
		// The stream was last written to, and C requires a repositioning before it may be read;
		// rewind also goes back to the first byte.
		std::rewind(file);
		char buffer[65536];
		std::size_t got = 0;
		while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
			text->append(buffer, got);
		std::fclose(file);
	}
	return result;
}

const std::string kBooks = VEXOMAT_BOOKS_DIR;

}	// namespace

TEST(FlameCommand, TheBuiltInBooksFileGivesTheFlamesOfNoBook)
{
	const TempFile reply("A paragraph to answer, long enough.\n\nAnd a second one\nof two lines.\n");
	const std::string styles[] = {"educated", "k12", "cold-fusion", "3"};
	// The seed also picks the options, so the runs cover many mixes. Seed 45 gives style 45 % 4 =
	// 1, k12, and 45 % 7 = 3 titles; 45 / 4 = 11 has bits 1 and 2 set but not 4, so --putz and
	// --disbelief; and 45 % 3 = 0 adds the reply.
	for (int seed = 0; seed < 300; seed++) {
		std::vector<std::string> arguments = {"--seed", std::to_string(seed), "--count", "3",
			"--style", styles[seed % 4], "--titles", std::to_string(seed % 7)};
		for (const auto& [flag, option] : {std::pair{"--putz", 2}, {"--disbelief", 1}, {"--caps", 4}}) {
			if ((seed / 4 & option) != 0)
				arguments.push_back(flag);
		}
		if (seed % 3 == 0)
			arguments.insert(arguments.end(), {"--reply", reply.Path()});
		const Result builtIn = RunHere(arguments);
		// The slash in the path makes this a file to read. The bare name classic would give the
		// built-in book again and compare it with itself.
		arguments.insert(arguments.end(), {"--book", kBooks + "/classic.toml"});
		const Result file = RunHere(arguments);
		ASSERT_EQ(builtIn.status, 0);
		ASSERT_EQ(file.status, 0) << file.err;
		EXPECT_EQ(file.out, builtIn.out) << "seed " << seed;
		EXPECT_EQ(file.err, "");
	}
}

TEST(FlameCommand, BooksAreFoundByNameListedAndChecked)
{
	// Pointing the home folder nowhere keeps a user's own books out of the search and the listing.
	setenv("XDG_DATA_HOME", "/nonexistent", 1);
	setenv("XDG_DATA_DIRS", (kBooks + "/../..").c_str(), 1);
	// Spelled as the search builds it, from the data folder set above plus vexomat/books, because
	// --list-books is compared byte for byte.
	const std::string office = kBooks + "/../../vexomat/books/office.toml";

	const Result byName = RunCommand({"--seed", "7", "--book", "office", "--count", "5"});
	const Result byFile = RunCommand({"--seed", "7", "--book", office, "--count", "5"});
	EXPECT_EQ(byName.status, 0);
	EXPECT_EQ(byName.out, byFile.out);
	// A different book must change the flames; otherwise an ignored --book would pass the
	// comparison above.
	EXPECT_NE(byName.out, RunCommand({"--seed", "7", "--count", "5"}).out);
	EXPECT_EQ(RunCommand({"--seed", "7", "--book", "classic"}).out,
		RunCommand({"--seed", "7"}).out);

	EXPECT_EQ(RunCommand({"--list-books"}).out,
		"classic\tClassic\ten\t(built in)\noffice\tOffice\ten\t" + office + "\n");
	const Result good = RunCommand({"--check-book", office});
	EXPECT_EQ(good.status, 0);
	EXPECT_EQ(good.out, office + ": the book \"Office\" (en) can be used\n");
	EXPECT_EQ(good.err, "");

	// Two separate mistakes, both of which must be reported. The empty list is on the fourth line,
	// where the bracket after "insults = " is column 11, hence 4:11; the missing table has no
	// place of its own and is given as 1:1.
	const TempFile bad("[book]\nname = \"Bad\"\nlanguage = \"en\"\ninsults = []\n");
	const Result checked = RunCommand({"--check-book", bad.Path()});
	EXPECT_EQ(checked.status, 2);
	EXPECT_EQ(checked.out, "");
	EXPECT_NE(checked.err.find(bad.Path() + ":1:1: the file has no [educated] table, one of "
		"the three styles\n"), std::string::npos) << checked.err;
	EXPECT_NE(checked.err.find(bad.Path() + ":4:11: book.insults is empty; it needs at least "
		"one phrase\n"), std::string::npos) << checked.err;

	// A name stays in the books' folders; a bad book composes nothing.
	const std::vector<std::vector<std::string>> refused = {
		{"--book", ".."}, {"--book", "none"}, {"--book", bad.Path()}, {"--book="},
		{"--check-book", "/nonexistent.toml"},
	};
	// These fail at different stages: the empty value while parsing, the unknown names at the
	// shelf, the others while reading the file. The outcome for a script is the same.
	for (const auto& arguments : refused) {
		const Result result = RunCommand(arguments);
		EXPECT_EQ(result.status, 2) << arguments.back();
		EXPECT_EQ(result.out, "") << arguments.back();
		EXPECT_NE(result.err, "") << arguments.back();
	}
	// Later tests in this process start children with the same environment, so the settings must
	// not stay.
	unsetenv("XDG_DATA_HOME");
	unsetenv("XDG_DATA_DIRS");
}
