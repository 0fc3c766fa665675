// From a press of the options window's flame button until the composer window is
// mapped and shows the new flame: the real application, the press through the
// display's input path, the composer hidden again (its close box) between presses.
// PressToComposerMapped is the whole way; ComposeOnly is the engine's part of it,
// the same flame composed on this thread without any window.
//
// Meant for a real X server, e.g.
//   xvfb-run -a -s '-screen 0 1280x1024x24' sh -c
//     'openbox & sleep 1; build/bin/bench_press_to_composer --benchmark_repetitions=5'
// (without DISPLAY it runs on Qt's offscreen platform, where nothing is mapped).
#include <chrono>
#include <cstdlib>
#include <string>

#include <Composition.h>
#include <String.h>

#include "AppBench.h"

namespace {

using namespace display::testing;
using vexomat::testing::EventuallyOnDisplay;
using app_bench::Access;

uint32 FlameButton()
{
	MyWindow* options = Access::Options();
	options->Lock();
	const uint32 id = options->FindView("Flame")->DisplayId();
	options->Unlock();
	return id;
}

// The composer's text view and the text it holds now.
uint32 ComposerText(std::string* body)
{
	MyTWindow* composer = Access::Composer();
	composer->Lock();
	BTextView* const text = app_bench::ComposerTextView();
	if (body != nullptr && text != nullptr)
		*body = text->Text();
	const uint32 id = text != nullptr ? text->DisplayId() : 0;
	composer->Unlock();
	return id;
}

bool Shown(uint32 window)
{
	return std::getenv("DISPLAY") != nullptr ? IsExposed(window) : IsOnScreen(window);
}

void PressToComposerMapped(benchmark::State& state)
{
	const uint32 button = FlameButton();
	const uint32 composer = Access::Composer()->DisplayId();
	for (auto _ : state) {
		if (IsOnScreen(composer)) {
			CloseBox(composer);
			EventuallyOnDisplay([&] { return !IsOnScreen(composer); }, "the composer off screen");
		}
		std::string before;
		const uint32 text = ComposerText(&before);
		const auto start = std::chrono::steady_clock::now();
		Click(button);
		// Mapped, with a new flame in the composer and on its screen; polled with
		// display round trips only, so that the time is not rounded up by sleeps.
		bool done = false;
		auto end = start;
		while (!done && end - start < std::chrono::seconds(20)) {
			std::string now;
			ComposerText(&now);
			done = !now.empty() && now != before && Shown(composer)
				&& WidgetText(text) == now;
			end = std::chrono::steady_clock::now();
		}
		if (!done) {
			state.SkipWithError("the composer did not come up");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(end - start).count());
	}
}
BENCHMARK(PressToComposerMapped)->UseManualTime()->Unit(benchmark::kMillisecond)
	->Iterations(50);

void ComposeOnly(benchmark::State& state)
{
	int64 bytes = 0;
	for (auto _ : state) {
		BString S;
		ComposeFlame(S, 0, "Mr. Bozo", "Yours truly", 0, nullptr);
		benchmark::DoNotOptimize(S.String());
		bytes += S.Length();
	}
	state.counters["flame_bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(ComposeOnly)->Unit(benchmark::kMicrosecond);

}	// namespace

int main(int argc, char** argv)
{
	if (std::getenv("DISPLAY") == nullptr)
		setenv("QT_QPA_PLATFORM", "offscreen", 0);
	return app_bench::Run(argc, argv);
}
