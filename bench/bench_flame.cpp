// How long the engine takes for one flame: plain, and as replies to dropped texts
// of growing size. A reply reads its text only as far as it quotes, once.
// Each figure has its floor beside it, the same work done plainly, so the ratio is
// read in one run: PlainFlame against PlainWork, ReplyOneParagraph/64 MiB against
// FreshCopy/64 MiB.
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include <Composition.h>
#include <Expansion.h>
#include <String.h>

namespace {

std::string DroppedText(std::size_t size)
{
	const std::string paragraph =
		"I have been using this editor for twenty years and I can tell you that\n"
		"anyone who disagrees with me has simply not read the manual closely\n"
		"enough. Also, your indentation style is wrong.\n\n";
	std::string text;
	text.reserve(size + paragraph.size());
	while (text.size() < size)
		text += paragraph;
	text.resize(size);
	return text;
}

void PlainFlame(benchmark::State& state)
{
	std::srand(1);
	vPHD = 2;
	for (auto _ : state) {
		BString S;
		ComposeFlame(S, int(state.iterations() % 3), "Mr. Bozo", "Yours truly", 7, nullptr);
		benchmark::DoNotOptimize(S.String());
	}
}
BENCHMARK(PlainFlame);

// The floor of a plain flame: what one costs at least, written plainly. About 350
// bytes appended to a fresh string in 20 pieces, 20 rand() calls, and one pass that
// upper-cases the whole.
void PlainWork(benchmark::State& state)
{
	static const char* const pieces[] = {
		"Dear Dr. Mr. Bozo", "\n\nGo back and re", "ad the thread. I'", "m not even going ",
		"to dignify that w", "ith a response. Y", "ou seem to be dif", "ferently clued. G",
		"et a life. Your b", "est feature is th", "at you are biodeg", "radable. \n\nMy tw",
		"o cents, worth ab", "out one.\n\n...PUT", "Z!\n\nThanks for t", "he bandwidth,\nYo",
		"urs truly \n...sha", "king his head in ", "disbelief. Idiot ", "Pencil-neck geek ",
	};
	std::srand(1);
	for (auto _ : state) {
		std::string s;
		for (int n = 0; n < 20; n++)
			s += pieces[std::rand() % 20];
		for (char *p = s.data(), *end = p + s.size(); p != end; p++)
			*p = char(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
		benchmark::DoNotOptimize(s.data());
	}
}
BENCHMARK(PlainWork);

// The same flames on a random source of the engine's own (the library's), which
// takes no lock per draw.
void PlainFlameSeeded(benchmark::State& state)
{
	SeededRand random(1);
	for (auto _ : state) {
		BString S;
		const FlameRequest request{int(state.iterations() % 3), {"Mr. Bozo", "Yours truly", 2}, 7};
		ComposeFlame(S, request, nullptr, random);
		benchmark::DoNotOptimize(S.String());
	}
}
BENCHMARK(PlainFlameSeeded);

void Reply(benchmark::State& state)
{
	const std::string text = DroppedText(std::size_t(state.range(0)));
	std::srand(1);
	vPHD = 0;
	for (auto _ : state) {
		BString S;
		ComposeFlame(S, 0, "Mr. Bozo", "Yours truly", 0, text.c_str());
		benchmark::DoNotOptimize(S.String());
	}
}
BENCHMARK(Reply)->Arg(1 << 10)->Arg(1 << 20)->Arg(64 << 20);

// The worst case for a reply: one paragraph without a line break is quoted whole.
void ReplyOneParagraph(benchmark::State& state)
{
	const std::string text(std::size_t(state.range(0)), 'x');
	std::srand(1);
	for (auto _ : state) {
		BString S;
		ComposeFlame(S, 0, "Mr. Bozo", "Yours truly", 0, text.c_str());
		benchmark::DoNotOptimize(S.String());
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReplyOneParagraph)->Arg(1 << 10)->Arg(1 << 20)->Arg(64 << 20);

// The floor of that reply: one fresh copy of the paragraph.
void FreshCopy(benchmark::State& state)
{
	const std::string text(std::size_t(state.range(0)), 'x');
	for (auto _ : state) {
		std::string copy(text);
		benchmark::DoNotOptimize(copy.data());
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FreshCopy)->Arg(64 << 20);

}	// namespace

BENCHMARK_MAIN();
