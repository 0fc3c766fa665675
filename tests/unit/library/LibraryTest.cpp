// The flame library through its C interface: its random source against the C
// library's rand(), its flames against the recorded ones, threads composing at
// once, and what bad arguments get.
#include <vexomat/flame.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GoldenCases.h"

namespace {

// Owns one library random source for the length of a scope. An implicit copy would free the same
// pointer twice, so the tests keep each Source local and pass on only its random pointer.
struct Source {
	explicit Source(std::uint32_t seed) : random(vexomat_flame_random_new(seed)) {}
	~Source() { vexomat_flame_random_free(random); }
	vexomat_flame_random* random;
};

// Composes one flame; empty on failure (a flame is never empty).
std::string Compose(vexomat_flame_random* random, const vexomat_flame_options* options,
	const std::string* reply)
{
	char* flame = nullptr;
	std::size_t length = 0;
	const vexomat_flame_status status = reply == nullptr
		? vexomat_flame_compose(random, options, &flame, &length)
		: vexomat_flame_compose_reply(random, options, reply->data(), reply->size(), &flame,
			&length);
	// EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
	// function that returns a string.
	EXPECT_EQ(status, VEXOMAT_FLAME_OK) << vexomat_flame_strerror(status);
	if (status != VEXOMAT_FLAME_OK)
		return {};
	// Equal lengths show that the flame ends in a NUL and holds none before it, so C callers may
	// ignore the length.
	EXPECT_EQ(std::strlen(flame), length);
	// The text is copied before the library's buffer is released, so the result outlives it.
	std::string text(flame, length);
	vexomat_flame_free(flame);
	return text;
}

// The flames of one golden case, as vexomat-flame --count writes them.
std::string LibraryFlames(const golden::Case& c)
{
	// One source serves all flames of the case: the second flame starts from the draws the first
	// one left. A new source per flame would repeat the first flame.
	Source source(c.seed);
	vexomat_flame_options options;
	vexomat_flame_options_init(&options);
	options.style = c.style;
	options.titles = c.titles;
	// The options hold bare pointers into the strings of c, which stay valid because c outlives
	// every call below.
	options.from = c.from.c_str();
	options.target = c.target.c_str();
	// The engine ignores the bits that are no modifier; the library refuses them.
	options.modifiers = unsigned(c.options) & 7u;
	const std::string* const reply = c.reply < 0 ? nullptr : &golden::Replies()[std::size_t(c.reply)];
	std::string flames;
	// The separator goes between flames only, so a count of 3 gives two separators and no trailing
	// one.
	for (int n = 0; n < c.count; n++) {
		if (n > 0)
			flames += "\n%\n";
		flames += Compose(source.random, &options, reply);
	}
	return flames;
}

}	// namespace

TEST(Library, RandomSourceDrawsWhatRandDraws)
{
	struct Run {
		std::uint32_t seed;
		int draws;
	};
	// The long runs take the seeds at both ends of the unsigned range, 1, and the largest positive
	// signed value; the short ones include the two seeds just past it, where a signed reading
	// turns negative.
	std::vector<Run> runs = {{0, 200000}, {1, 200000}, {2147483647u, 200000}, {4294967295u, 200000},
		{2147483648u, 1000}, {2147483649u, 1000}, {42, 1000}, {12345, 1000}};
	std::uint32_t spread = 2463534242u;
	for (int n = 0; n < 400; n++) {
		// Each step can be undone, so a nonzero start never falls to zero and gets stuck there.
		// The sequence is fixed, which lets a failing seed come up again on the next run.
		spread ^= spread << 13;
		spread ^= spread >> 17;
		spread ^= spread << 5;
		runs.push_back({spread, 1000});
	}
	for (const Run& run : runs) {
		Source source(run.seed);
		std::srand(run.seed);
		for (int n = 0; n < run.draws; n++) {
			// rand() is called exactly once per draw and kept, so both generators advance in step;
			// a second call for the message would put them out of line.
			const int expected = std::rand();
			ASSERT_EQ(vexomat_flame_random_next(source.random), expected)
				<< "seed " << run.seed << ", draw " << n;
		}
		// Seeding again starts over, as srand() does.
		ASSERT_EQ(vexomat_flame_random_seed(source.random, run.seed), VEXOMAT_FLAME_OK);
		std::srand(run.seed);
		ASSERT_EQ(vexomat_flame_random_next(source.random), std::rand()) << "seed " << run.seed;
	}
}

TEST(Library, ComposesTheRecordedFlames)
{
	// The recorded flames were made on rand(); the library's own source gives the
	// same bytes, replies cut at their NUL included (each reply is passed whole).
	golden::ExpectTheRecordedFlames(VEXOMAT_GOLDEN_FLAMES, LibraryFlames);
}

TEST(Library, ThreadsComposingAtOnceGetTheBytesOfOneThread)
{
	constexpr int kThreads = 8;
	constexpr int kCases = 240;
	std::vector<std::string> alone(kCases);
	for (int n = 0; n < kCases; n++)
		alone[std::size_t(n)] = LibraryFlames(golden::CaseAt(n));

	// Every thread composes every case, each starting at another case, all at once.
	std::vector<std::vector<std::string>> results(kThreads, std::vector<std::string>(kCases));
	// Each thread writes only results[t], and the vectors got their full size beforehand, so no
	// lock is needed. The expected flames were composed before the first thread started.
	std::vector<std::thread> threads;
	std::atomic<int> ready{0};
	for (int t = 0; t < kThreads; t++) {
		// t is captured by value because the loop changes it while earlier threads are still
		// running.
		threads.emplace_back([&, t] {
			ready++;
			// Every thread waits here until all eight have arrived; otherwise the first could be
			// done before the last was created and little would overlap.
			while (ready.load() < kThreads)
				std::this_thread::yield();
			for (int i = 0; i < kCases; i++) {
				// The starts lie 240 / 8 = 30 cases apart: thread 7 begins at case 210 and wraps
				// to case 0 after 30 steps. At any moment the threads thus tend to be in different
				// cases.
				const int n = (i + t * kCases / kThreads) % kCases;
				results[std::size_t(t)][std::size_t(n)] = LibraryFlames(golden::CaseAt(n));
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	// Compared only after every join: a failing ASSERT returns from the test, and destroying a
	// thread that is still joinable would end the program.
	for (int t = 0; t < kThreads; t++) {
		for (int n = 0; n < kCases; n++)
			ASSERT_EQ(results[std::size_t(t)][std::size_t(n)], alone[std::size_t(n)]) << "thread " << t << ", case " << n;
	}
}

TEST(Library, BadArgumentsReturnTheirCodesAndDrawNothing)
{
	vexomat_flame_options good;
	vexomat_flame_options_init(&good);
	struct Bad {
		const char* what;
		vexomat_flame_options options;
		bool noSource, noResult, reply, nullText;
		vexomat_flame_status expected;
	};
	std::vector<Bad> cases;
	// Each case starts from a copy of the valid options and changes one thing, so the code
	// returned can only come from that change.
	const auto add = [&](const char* what, vexomat_flame_status expected, auto change) {
		Bad bad{what, good, false, false, false, false, expected};
		change(bad);
		cases.push_back(bad);
	};
	add("no source", VEXOMAT_FLAME_ERROR_NULL, [](Bad& b) { b.noSource = true; });
	add("no result pointer", VEXOMAT_FLAME_ERROR_NULL, [](Bad& b) { b.noResult = true; });
	// The call below passes a length of 4 whenever it makes a reply, so the null text claims four
	// bytes.
	add("reply: no text but a length", VEXOMAT_FLAME_ERROR_NULL,
		[](Bad& b) { b.reply = b.nullText = true; });
	add("size 0", VEXOMAT_FLAME_ERROR_OPTIONS_SIZE, [](Bad& b) { b.options.size = 0; });
	add("size short of the first struct", VEXOMAT_FLAME_ERROR_OPTIONS_SIZE,
		[](Bad& b) { b.options.size = offsetof(vexomat_flame_options, modifiers); });
	// These two values lie just outside the accepted range of 0 to 6.
	add("titles -1", VEXOMAT_FLAME_ERROR_TITLES, [](Bad& b) { b.options.titles = -1; });
	add("titles 7", VEXOMAT_FLAME_ERROR_TITLES, [](Bad& b) { b.options.titles = 7; });
	// 8 is the lowest bit above the mask of 7 that the known modifiers fill; the next case tries
	// the highest bit.
	add("unknown modifier", VEXOMAT_FLAME_ERROR_MODIFIERS, [](Bad& b) { b.options.modifiers = 8; });
	add("unknown modifier in a reply", VEXOMAT_FLAME_ERROR_MODIFIERS,
		[](Bad& b) { b.options.modifiers = 1u << 31; b.reply = true; });

	for (const Bad& bad : cases) {
		Source source(77);
		// A twin with the same seed that is never handed to compose. If the refused call drew even
		// one value, the next draws of the two would differ.
		Source fresh(77);
		char* flame = reinterpret_cast<char*>(&source);	// must come back null
		std::size_t length = 99;
		const vexomat_flame_status status = bad.reply
			? vexomat_flame_compose_reply(bad.noSource ? nullptr : source.random, &bad.options,
				bad.nullText ? nullptr : "text", 4, bad.noResult ? nullptr : &flame, &length)
			: vexomat_flame_compose(bad.noSource ? nullptr : source.random, &bad.options,
				bad.noResult ? nullptr : &flame, &length);
		EXPECT_EQ(status, bad.expected) << bad.what;
		EXPECT_EQ(length, 0u) << bad.what;
		// Without a result pointer the library never saw flame, which then still holds its
		// starting value.
		if (!bad.noResult) {
			EXPECT_EQ(flame, nullptr) << bad.what;
		}
		EXPECT_EQ(vexomat_flame_random_next(source.random), vexomat_flame_random_next(fresh.random))
			<< bad.what << ": the source was drawn from";
	}

	// A newer caller's larger struct: accepted when what this library does not
	// know of it is zero.
	struct Newer {
		// Must stay the first member, so that a pointer to it is also a pointer to the whole
		// larger struct.
		vexomat_flame_options known;
		int added;
	} newer{};
	vexomat_flame_options_init(&newer.known);
	// Set after the init call, which fills in the size of the known struct and would overwrite
	// this one.
	newer.known.size = sizeof newer;
	char* flame = nullptr;
	Source source(5);
	EXPECT_EQ(vexomat_flame_compose(source.random, &newer.known, &flame, nullptr), VEXOMAT_FLAME_OK);
	vexomat_flame_free(flame);
	newer.added = 1;
	EXPECT_EQ(vexomat_flame_compose(source.random, &newer.known, &flame, nullptr),
		VEXOMAT_FLAME_ERROR_OPTIONS_SIZE);
	// flame still held the address freed above, so null here shows that the refused call cleared
	// it.
	EXPECT_EQ(flame, nullptr);

	EXPECT_EQ(vexomat_flame_random_seed(nullptr, 1), VEXOMAT_FLAME_ERROR_NULL);
	// rand() never gives a negative number, so -1 cannot be mistaken for a draw.
	EXPECT_EQ(vexomat_flame_random_next(nullptr), -1);
	vexomat_flame_random_free(nullptr);
	vexomat_flame_free(nullptr);
	for (int status = 0; status <= 6; status++)
		EXPECT_NE(vexomat_flame_strerror(vexomat_flame_status(status)), nullptr);
	EXPECT_STREQ(vexomat_flame_strerror(vexomat_flame_status(1000)), "unknown status");
}

TEST(Library, NamesTakeTheDefaultsOfTheCommandLine)
{
	// The seed is the same for every call, so two flames can differ only through their options.
	const auto flame = [](const vexomat_flame_options* options) {
		Source source(3);
		return Compose(source.random, options, nullptr);
	};
	vexomat_flame_options options;
	vexomat_flame_options_init(&options);
	options.modifiers = VEXOMAT_FLAME_PUTZ;
	vexomat_flame_options named = options;
	named.from = "Yours truly";
	named.target = "Mr. Bozo";
	EXPECT_EQ(flame(&options), flame(&named)) << "no names: those of vexomat-flame";
	EXPECT_EQ(flame(nullptr), [&] {
		vexomat_flame_options plain;
		vexomat_flame_options_init(&plain);
		return flame(&plain);
	}()) << "no options: the defaults";

	// An empty name is not the same as a name left unset: unset gives "Yours truly", empty gives
	// "Yours Truly" with a capital T.
	vexomat_flame_options empty = options;
	empty.from = "";
	empty.target = "";
	vexomat_flame_options window = options;
	window.from = "Yours Truly";
	window.target = "Mr. Bozo";
	EXPECT_EQ(flame(&empty), flame(&window)) << "empty names: those of the options window";
	// Holds only while the flame of this seed shows the sender's name; a change of seed or phrases
	// could break it without any fault in the defaults.
	EXPECT_NE(flame(&empty), flame(&options));
}

TEST(Library, RepliesEndAtTheirLengthOrTheirFirstNul)
{
	// Seed and options are fixed, so equal results mean that the library took the same reply text
	// from both calls.
	const auto reply = [](const char* text, std::size_t length) {
		Source source(21);
		char* flame = nullptr;
		std::size_t size = 0;
		EXPECT_EQ(vexomat_flame_compose_reply(source.random, nullptr, text, length, &flame, &size),
			VEXOMAT_FLAME_OK);
		std::string result(flame != nullptr ? flame : "", size);
		vexomat_flame_free(flame);
		return result;
	};
	const std::string quoted = "A first paragraph that is quoted.\n\nA second one, quoted too.";

	// The text in memory of exactly its length, with no NUL after it: a reply
	// that read one byte past the end would be caught by the address sanitizer.
	std::vector<char> exact(quoted.begin(), quoted.end());
	EXPECT_EQ(reply(exact.data(), exact.size()), reply(quoted.c_str(), quoted.size()));
	// 33 is the length of the first sentence up to and including its full stop.
	const std::string first = quoted.substr(0, 33);
	EXPECT_EQ(reply(exact.data(), 33), reply(first.c_str(), first.size()));
	// Makes sure the text is really quoted; the comparisons above would also pass if replies were
	// ignored.
	EXPECT_NE(reply(exact.data(), 33).find("> A first paragraph that is quoted."), std::string::npos);

	// A NUL ends the text, as for a drop.
	const std::string withNul = first + std::string("\0\n\nA second one, quoted too.", 27);
	EXPECT_EQ(reply(withNul.data(), withNul.size()), reply(first.c_str(), first.size()));
	// Null text is accepted when its length is 0, unlike the null text with a length of 4 among
	// the bad arguments.
	EXPECT_EQ(reply(nullptr, 0), reply("", 0));
	EXPECT_EQ(reply("\0 hidden paragraph, never quoted", 32), reply("", 0));
}

TEST(Library, TellsItsVersion)
{
	// The library's string must match both macros, so raising one version without the other fails
	// here.
	EXPECT_STREQ(vexomat_flame_version(), VEXOMAT_PROJECT_VERSION);
	EXPECT_STREQ(vexomat_flame_version(), VEXOMAT_FLAME_VERSION_STRING);
}

namespace {

// Composes from a fresh source with the given book; a null book means the built-in one. The caller
// keeps the book.
std::string ComposeWith(const vexomat_flame_book* book, std::uint32_t seed,
	const vexomat_flame_options* options, const std::string* reply)
{
	Source source(seed);
	char* flame = nullptr;
	std::size_t length = 0;
	const vexomat_flame_status status = reply == nullptr
		? vexomat_flame_compose_book(source.random, book, options, &flame, &length)
		: vexomat_flame_compose_reply_book(source.random, book, options, reply->data(),
			reply->size(), &flame, &length);
	EXPECT_EQ(status, VEXOMAT_FLAME_OK) << vexomat_flame_strerror(status);
	std::string text = flame != nullptr ? std::string(flame, length) : std::string();
	vexomat_flame_free(flame);
	return text;
}

}	// namespace

TEST(Library, BooksAreParsedComposedWithAndFreed)
{
	const std::string classic = VEXOMAT_BOOKS_DIR "/classic.toml";
	vexomat_flame_book* file = nullptr;
	char* problems = nullptr;
	ASSERT_EQ(vexomat_flame_book_read(classic.c_str(), &file, &problems), VEXOMAT_FLAME_OK);
	// A successful read can still hand back text, which the caller must free.
	ASSERT_NE(problems, nullptr);
	// The built-in book's three bodies that end a paragraph are warnings only.
	EXPECT_EQ(std::count(problems, problems + std::strlen(problems), '\n'), 3);
	EXPECT_EQ(std::string(problems).find(classic + ":64:2: warning: "), 0u) << problems;
	vexomat_flame_free(problems);
	EXPECT_STREQ(vexomat_flame_book_name(file), "Classic");
	EXPECT_STREQ(vexomat_flame_book_language(file), "en");

	const std::string reply = "Some text to answer, in two lines\nof one paragraph.\n";
	// The remainders vary the options together: seed 9 gives style 1, modifiers 1, titles 2 and,
	// being odd, a reply.
	for (std::uint32_t seed = 0; seed < 50; seed++) {
		vexomat_flame_options options;
		vexomat_flame_options_init(&options);
		options.style = int(seed % 4);
		options.modifiers = seed % 8;
		options.titles = int(seed % 7);
		const std::string* const text = seed % 2 == 0 ? nullptr : &reply;
		Source source(seed);
		const std::string builtIn = Compose(source.random, &options, text);
		// Byte equality needs the same phrases in the same order, since each draw picks by
		// position.
		EXPECT_EQ(ComposeWith(file, seed, &options, text), builtIn) << seed;
		EXPECT_EQ(ComposeWith(nullptr, seed, &options, text), builtIn) << seed;
	}

	// One entry per list leaves no choice of phrase, so the flame can be written out in full
	// below. The other two styles are filled in but not used by the default options.
	const std::string small = "[book]\nname = \"Small\"\nlanguage = \"en\"\ninsults = [\"Oaf\"]\n"
		"[educated]\nintros = [\"Hi %T\"]\nbodies = [\"Nope. \"]\noutros = [\"Bye.\"]\n"
		"ends = [\"%F, %I\"]\n[k12]\nintros = [\"a\"]\nbodies = [\"b \"]\noutros = [\"c\"]\n"
		"ends = [\"d\"]\n[cold-fusion]\nintros = [\"e\"]\nbodies = [\"f \"]\noutros = [\"g\"]\n"
		"ends = [\"h\"]\n";
	vexomat_flame_book* parsed = nullptr;
	ASSERT_EQ(vexomat_flame_book_parse(small.data(), small.size(), nullptr, &parsed, &problems),
		VEXOMAT_FLAME_OK);
	// The pointer still held the text freed earlier, so null shows that a book without problems
	// resets it.
	EXPECT_EQ(problems, nullptr);
	const std::string flame = ComposeWith(parsed, 1, nullptr, nullptr);
	// The outro may be left out, so both forms are accepted.
	EXPECT_TRUE(flame == "Hi Mr. Bozo\n\nNope. \n\nYours truly, Oaf"
		|| flame == "Hi Mr. Bozo\n\nNope. \n\nBye.\n\nYours truly, Oaf") << flame;
	vexomat_flame_book_free(parsed);
	vexomat_flame_book_free(file);
	vexomat_flame_book_free(nullptr);
}

TEST(Library, ABadBookGivesItsProblemsAndNoBook)
{
	const std::string bad = "[book]\nname = 3\n";
	// Any non-null value would do: it lets the check below see that the failed parse set the
	// pointer to null.
	vexomat_flame_book* book = reinterpret_cast<vexomat_flame_book*>(&book);
	char* problems = nullptr;
	EXPECT_EQ(vexomat_flame_book_parse(bad.data(), bad.size(), "mine.toml", &book, &problems),
		VEXOMAT_FLAME_ERROR_BOOK);
	EXPECT_EQ(book, nullptr);
	ASSERT_NE(problems, nullptr);
	// Only the first problem is compared, so later lines, such as one about the name, may change
	// freely. The name passed in stands where a file path would.
	EXPECT_EQ(std::string(problems).substr(0, std::string(problems).find('\n')),
		"mine.toml:1:1: [book] has no language");
	vexomat_flame_free(problems);

	// Without a place for the problems the book is still refused.
	EXPECT_EQ(vexomat_flame_book_parse(bad.data(), bad.size(), nullptr, &book, nullptr),
		VEXOMAT_FLAME_ERROR_BOOK);
	EXPECT_EQ(vexomat_flame_book_read("/nonexistent.toml", &book, &problems),
		VEXOMAT_FLAME_ERROR_BOOK);
	EXPECT_STREQ(problems, "/nonexistent.toml:1:1: cannot be read: No such file or directory\n");
	vexomat_flame_free(problems);
	// A null text with a nonzero length is reported as a null argument, not as a bad book.
	EXPECT_EQ(vexomat_flame_book_parse(nullptr, 1, nullptr, &book, nullptr),
		VEXOMAT_FLAME_ERROR_NULL);
	EXPECT_EQ(vexomat_flame_book_parse("", 0, nullptr, nullptr, nullptr), VEXOMAT_FLAME_ERROR_NULL);
	EXPECT_EQ(vexomat_flame_book_read(nullptr, &book, nullptr), VEXOMAT_FLAME_ERROR_NULL);
	EXPECT_EQ(vexomat_flame_book_name(nullptr), nullptr);
	EXPECT_STREQ(vexomat_flame_strerror(VEXOMAT_FLAME_ERROR_BOOK),
		"the phrase book cannot be read or has errors");
}
