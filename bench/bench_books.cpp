// Phrase books: a flame from a book read from a file against the same flame from
// the compiled built-in book (the same phrases, so the ratio is the cost of the
// book alone), and reading a book of the largest size a file may have.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include <BookReader.h>
#include <Composition.h>
#include <RandomSource.h>
#include <String.h>

namespace {

void Flames(benchmark::State& state, const PhraseBook& book)
{
	SeededRand random(1);
	for (auto _ : state) {
		BString S;
		const FlameRequest request{int(state.iterations() % 3), {"Mr. Bozo", "Yours truly", 2}, 7,
			&book};
		ComposeFlame(S, request, nullptr, random);
		benchmark::DoNotOptimize(S.String());
	}
}

void FlameFromBuiltInBook(benchmark::State& state)
{
	Flames(state, kBuiltInBook);
}
BENCHMARK(FlameFromBuiltInBook);

void FlameFromLoadedBook(benchmark::State& state)
{
	const BookReading reading = ReadBookFile(VEXOMAT_BUILT_IN_BOOK);
	if (reading.book == nullptr) {
		state.SkipWithError("the built-in book's file cannot be read");
		return;
	}
	Flames(state, reading.book->Book());
}
BENCHMARK(FlameFromLoadedBook);

// A book just under 1 MiB: its twelve tables of the same size, rows of some forty
// bytes with placeholders in them.
std::string LargestBook()
{
	const std::size_t perTable = (kMostBookBytes - 1024) / 12;
	std::string book = "[book]\nname = \"Large\"\nlanguage = \"en\"\ninsults = [\"Oaf\"]\n";
	for (const char* style : {"educated", "k12", "cold-fusion"}) {
		book += std::string("[") + style + "]\n";
		for (const char* table : {"intros", "bodies", "outros", "ends"}) {
			book += std::string(table) + " = [\n";
			const std::size_t start = book.size();
			for (int row = 0; book.size() - start < perTable - 64 && row < kMostRows; row++)
				book += "\t\"Row " + std::to_string(row) + " for %T from %F, %I. \",\n";
			book += "]\n";
		}
	}
	return book;
}

void ReadLargestBook(benchmark::State& state)
{
	const std::string bytes = LargestBook();
	for (auto _ : state) {
		const BookReading reading = ReadBook(bytes, "large.toml");
		if (reading.book == nullptr) {
			state.SkipWithError("the large book has errors");
			return;
		}
		benchmark::DoNotOptimize(reading.book.get());
	}
	state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
	state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(ReadLargestBook)->Unit(benchmark::kMillisecond);

}	// namespace

BENCHMARK_MAIN();
