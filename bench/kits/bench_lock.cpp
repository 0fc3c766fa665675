// How long another thread's Lock() waits for a looper that is working through a
// stream of messages, by the length of one message; and what one Lock()/Unlock()
// costs when nobody else wants the lock. Each is measured for the kit's BLocker
// and, side by side, for a plain recursive mutex, which lets the thread that just
// released it take it straight back.
#include <Locker.h>
#include <Looper.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

class RecursiveMutexLock {
public:
	bool Lock()
	{
		fMutex.lock();
		return true;
	}
	void Unlock() { fMutex.unlock(); }

private:
	std::recursive_mutex fMutex;
};

// The longest of the waits noted.
class Longest {
public:
	void Note(std::chrono::steady_clock::time_point asked)
	{
		fLongest = std::max(fLongest, std::chrono::steady_clock::now() - asked);
	}
	double Milliseconds() const
	{
		return std::chrono::duration<double, std::milli>(fLongest).count();
	}

private:
	std::chrono::steady_clock::duration fLongest{};
};

// A looper's loop in miniature: for each message it takes the lock, handles the
// message for `length`, lets go, and goes on with the next, which is always there.
template<typename Lock>
class Stream {
public:
	Stream(Lock& lock, std::chrono::microseconds length)
		:
		fThread([this, &lock, length] {
			while (!fStop.load()) {
				lock.Lock();
				std::this_thread::sleep_for(length);
				lock.Unlock();
			}
		})
	{
	}
	~Stream()
	{
		fStop.store(true);
		fThread.join();
	}

private:
	std::atomic<bool> fStop{false};
	std::thread fThread;
};

template<typename Lock>
void BM_LockWhileAStreamRuns(benchmark::State& state)
{
	const std::chrono::microseconds length(state.range(0));
	Lock lock;
	Stream<Lock> stream(lock, length);
	std::this_thread::sleep_for(length);
	Longest longest;
	for (auto _ : state) {
		const auto asked = std::chrono::steady_clock::now();
		lock.Lock();
		longest.Note(asked);
		lock.Unlock();
		// As a window's caller does: the lock is asked for again a little later.
		state.PauseTiming();
		std::this_thread::sleep_for(length / 2);
		state.ResumeTiming();
	}
	state.counters["message_ms"] = double(length.count()) / 1000.0;
	state.counters["longest_ms"] = longest.Milliseconds();
}
BENCHMARK(BM_LockWhileAStreamRuns<BLocker>)
	->Arg(1000)->Arg(5000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);
// Each Lock() of the recursive mutex may wait for many messages; a few do.
BENCHMARK(BM_LockWhileAStreamRuns<RecursiveMutexLock>)
	->Arg(1000)->Arg(5000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond)
	->Iterations(20);

class Sleeper : public BLooper {
public:
	explicit Sleeper(std::chrono::microseconds length) : fLength(length) {}
	void MessageReceived(BMessage*) override { std::this_thread::sleep_for(fLength); }

private:
	std::chrono::microseconds fLength;
};

// The real looper with a queue that never runs dry.
void BM_LooperLockWhileItsQueueRuns(benchmark::State& state)
{
	const std::chrono::microseconds length(state.range(0));
	Sleeper looper(length);
	looper.Run();
	for (int i = 0; i < 64; ++i)
		looper.PostMessage(1);
	Longest longest;
	for (auto _ : state) {
		const auto asked = std::chrono::steady_clock::now();
		looper.Lock();
		longest.Note(asked);
		looper.PostMessage(1);
		looper.Unlock();
		state.PauseTiming();
		std::this_thread::sleep_for(length / 2);
		state.ResumeTiming();
	}
	state.counters["message_ms"] = double(length.count()) / 1000.0;
	state.counters["longest_ms"] = longest.Milliseconds();
	looper.Quit();
}
BENCHMARK(BM_LooperLockWhileItsQueueRuns)
	->Arg(1000)->Arg(5000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

template<typename Lock>
void BM_UncontendedLockUnlock(benchmark::State& state)
{
	Lock lock;
	for (auto _ : state) {
		lock.Lock();
		lock.Unlock();
	}
}
BENCHMARK(BM_UncontendedLockUnlock<BLocker>);
BENCHMARK(BM_UncontendedLockUnlock<RecursiveMutexLock>);

}	// namespace

BENCHMARK_MAIN();
