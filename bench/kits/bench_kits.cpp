// Throughput of the looper machinery the windows rely on: copying a message,
// posting to a looper from another thread and having it handled; and what the
// five banner frames cost at start (asked for) and on first draw (their pixels).
#include <memory>

#include <Bitmap.h>
#include <Looper.h>
#include <Message.h>
#include <TranslationUtils.h>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

class Counter : public BLooper {
public:
	void MessageReceived(BMessage*) override { handled.fetch_add(1, std::memory_order_release); }
	std::atomic<int64> handled{0};
};

void BM_CopyFrameMessage(benchmark::State& state)
{
	BMessage frame(FourCC("abcd"));
	frame.AddInt32("zibby", 4);
	for (auto _ : state) {
		BMessage copy(frame);
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_CopyFrameMessage);

void BM_PostAndHandle(benchmark::State& state)
{
	Counter looper;
	looper.Run();
	BMessage frame(FourCC("abcd"));
	frame.AddInt32("zibby", 4);
	int64 posted = 0;
	for (auto _ : state) {
		looper.PostMessage(&frame);
		++posted;
	}
	while (looper.handled.load(std::memory_order_acquire) < posted) {
	}
	state.SetItemsProcessed(posted);
	looper.Lock();
	looper.Quit();
}
BENCHMARK(BM_PostAndHandle)->UseRealTime();

// The banner frames as the application asks for them at start (checked, not yet
// decoded), and with their pixels asked for too, as the about window's first draw.
void BM_BannerFrames(benchmark::State& state)
{
	const bool pixels = state.range(0) != 0;
	for (auto _ : state) {
		for (int32 id = 1; id <= 5; id++) {
			std::unique_ptr<BBitmap> frame(BTranslationUtils::GetBitmap(FourCC("RAWT"), id));
			benchmark::DoNotOptimize(pixels && frame != nullptr ? frame->Bits() : nullptr);
		}
	}
}
BENCHMARK(BM_BannerFrames)->ArgName("pixels")->Arg(0)->Arg(1);

}

BENCHMARK_MAIN();
