// How long the engine takes for one flame: plain, and as replies to dropped texts
// of growing size. A reply reads its text only as far as it quotes, once.
#include <cstdlib>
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

}	// namespace

BENCHMARK_MAIN();
