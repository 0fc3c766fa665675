// Throughput of the looper machinery the windows rely on: copying a message,
// posting to a looper from another thread and having it handled.
#include <Looper.h>
#include <Message.h>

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

}

BENCHMARK_MAIN();
