// A big text dropped on the options window, until the composer shows the reply
// flame that quotes it: the real application on Qt's offscreen platform, the drop
// through the display's input path. One drop per process (peak memory only grows):
//   BigDrop/0  64 MiB of words without a line break
//   BigDrop/1  the same 64 MiB in paragraphs, for comparison
//   FlameOverBigText  the words' reply in the body, replaced by a short flame and
//                     brought back with Ctrl+Z
// (BIG_TEXT_MIB=N makes it N MiB.)
// Counters: shown_s, the seconds from the drop until the composer is on screen
// with the flame and has drawn its body; peak_mib, how far the process's peak
// resident memory rose above what it used before the drop; peak_over_text, that
// rise over the text's size.
// FlameOverBigText's counters: body_mib, how far resident memory rose with the
// drop and its reply on screen; kept_mib, how far above the start it stays once
// a short flame replaced the reply (the replaced text is kept for the undo), and
// kept_over_text that over the text's size; undo_s, the seconds from Ctrl+Z
// until the body holds the reply again; freed_mib, how far above the start it
// stays once two more flames have let the reply go.
// Run each alone: bench_big_text --benchmark_filter=BigDrop/0
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppBench.h"

namespace {

using namespace display::testing;
using vexomat::testing::EventuallyOnDisplay;
using app_bench::Access;

// 64 MiB, or BIG_TEXT_MIB mebibytes.
const std::size_t kSize = std::size_t(std::getenv("BIG_TEXT_MIB") != nullptr
	? std::max(1, std::atoi(std::getenv("BIG_TEXT_MIB"))) : 64) << 20;

double ResidentMiB()
{
	long pages = 0;
	long resident = 0;
	if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
		if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
			resident = 0;
		std::fclose(statm);
	}
	return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakMiB()
{
	rusage usage{};
	getrusage(RUSAGE_SELF, &usage);
	return double(usage.ru_maxrss) / 1024.0;
}

// The composer's body: its display id and its length now, and its text when asked.
uint32 Body(std::size_t* length, std::string* shown = nullptr)
{
	MyTWindow* composer = Access::Composer();
	composer->Lock();
	uint32 id = 0;
	if (BTextView* text = app_bench::ComposerTextView()) {
		id = text->DisplayId();
		*length = std::size_t(text->TextLength());
		if (shown != nullptr)
			*shown = text->Text();
	}
	composer->Unlock();
	return id;
}

void BigDrop(benchmark::State& state)
{
	std::string text;
	text.reserve(kSize);
	const bool paragraphs = state.range(0) == 1;
	while (text.size() < kSize)
		text += paragraphs ? "A line of a long text that the reply answers.\n\n"
			: "many words of a long text without a single line break ";
	text.resize(kSize);
	const uint32 options = Access::Options()->DisplayId();
	const uint32 composer = Access::Composer()->DisplayId();

	for (auto _ : state) {
		// A reply to the words quotes them whole, so it is in once the body is longer
		// than the text; one to the paragraphs quotes only the first few, so it is in
		// once the body is not what it was before the drop.
		std::size_t length = 0;
		std::string bodyBefore;
		Body(&length, paragraphs ? &bodyBefore : nullptr);
		const double before = ResidentMiB();
		const auto start = std::chrono::steady_clock::now();
		if (!DropText(options, BPoint(100, 280), text)) {
			state.SkipWithError("the drop was refused");
			break;
		}
		uint32 body = 0;
		const bool shown = static_cast<bool>(EventuallyOnDisplay([&] {
			std::string now;
			body = Body(&length, paragraphs ? &now : nullptr);
			const bool replied = paragraphs ? length != 0 && now != bodyBefore : length > kSize;
			return replied && IsOnScreen(composer);
		}, "the reply shown in the composer", std::chrono::seconds(120)));
		// Drawn: the body's widget paints what it now holds.
		int width = 0;
		if (!shown || GrabView(body, &width).empty()) {
			state.SkipWithError("the composer did not show the flame");
			break;
		}
		const double seconds = std::chrono::duration<double>(
			std::chrono::steady_clock::now() - start).count();
		state.SetIterationTime(seconds);
		const double peak = PeakMiB() - before;
		state.counters["shown_s"] = seconds;
		state.counters["peak_mib"] = peak;
		state.counters["peak_over_text"] = peak / (double(kSize) / (1024.0 * 1024.0));
	}
}
BENCHMARK(BigDrop)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()
	->Unit(benchmark::kMillisecond);

std::string Words()
{
	std::string text;
	text.reserve(kSize);
	while (text.size() < kSize)
		text += "many words of a long text without a single line break ";
	text.resize(kSize);
	return text;
}

void FlameOverBigText(benchmark::State& state)
{
	const uint32 options = Access::Options()->DisplayId();
	const uint32 composer = Access::Composer()->DisplayId();
	std::size_t length = 0;
	for (auto _ : state) {
		const double base = ResidentMiB();
		if (!DropText(options, BPoint(100, 280), Words())
			|| !EventuallyOnDisplay([&] { Body(&length); return length > kSize; }, "the reply",
				std::chrono::seconds(120))) {
			state.SkipWithError("the reply did not come");
			break;
		}
		const std::size_t reply = length;
		const uint32 body = Body(&length);
		// Drawn, so that the display is done with it.
		const double before = (GrabView(body), ResidentMiB());
		Access::Composer()->InsertText("short");
		if (!TypeText(body, "")) {
			state.SkipWithError("the body is not on screen");
			break;
		}
		const double kept = ResidentMiB() - base;
		const auto start = std::chrono::steady_clock::now();
		if (!PressKey(composer, Key::Z, kControl)
			|| !EventuallyOnDisplay([&] { Body(&length); return length == reply; },
				"the text brought back", std::chrono::seconds(120))) {
			state.SkipWithError("Ctrl+Z did not bring the text back");
			break;
		}
		const double seconds = std::chrono::duration<double>(
			std::chrono::steady_clock::now() - start).count();
		state.SetIterationTime(seconds);
		// Two more flames: the second lets the reply go.
		Access::Composer()->InsertText("a");
		Access::Composer()->InsertText("b");
		if (!TypeText(body, "")) {
			state.SkipWithError("the body is not on screen");
			break;
		}
		state.counters["freed_mib"] = ResidentMiB() - base;
		state.counters["body_mib"] = before - base;
		state.counters["kept_mib"] = kept;
		state.counters["kept_over_text"] = kept / (double(kSize) / (1024.0 * 1024.0));
		state.counters["undo_s"] = seconds;
	}
}
BENCHMARK(FlameOverBigText)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}	// namespace

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	return app_bench::Run(argc, argv);
}
