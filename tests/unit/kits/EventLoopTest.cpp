// The application kit's own loop, the one BApplication::Run runs when no display
// is installed (this test program links none).
#include <EventLoop.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Eventually.h"

using namespace std::chrono_literals;

namespace {

// A pipe whose read end the loop watches; writing to it makes the loop call back.
struct Pipe {
	Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
	~Pipe()
	{
		close(fds[0]);
		close(fds[1]);
	}
	void Signal() const { (void)!write(fds[1], "x", 1); }
	void Drain() const
	{
		char bytes[16];
		while (read(fds[0], bytes, sizeof bytes) > 0) {
		}
	}
	int fds[2];
};

// Stops the loop from its own thread when the time is up, so that a lost wake-up
// fails the test instead of hanging it.
struct Watchdog {
	explicit Watchdog(BPrivate::EventLoop& loop) : fLoop(loop)
	{
		fLoop.Watch(fTimeUp.fds[0], [this] {
			fTimeUp.Drain();
			fFired = true;
			fLoop.Stop();
		});
		fThread = std::thread([this] {
			if (!vexomat::testing::Eventually([this] { return fDone.load(); },
					"the loop's test to end", 20s))
				fTimeUp.Signal();
		});
	}
	~Watchdog()
	{
		fDone.store(true);
		fThread.join();
		fLoop.Unwatch(fTimeUp.fds[0]);
	}
	bool Fired() const { return fFired; }

private:
	BPrivate::EventLoop& fLoop;
	Pipe fTimeUp;
	std::atomic<bool> fDone{false};
	bool fFired = false;
	std::thread fThread;
};

}	// namespace

TEST(EventLoop, WakeUpsFromManyThreadsAreNeverLost)
{
	BPrivate::EventLoop& loop = BPrivate::TheEventLoop();
	ASSERT_EQ(loop.Open("test", "org.vexomat.Test"), B_OK);
	constexpr int kThreads = 4;
	constexpr int kEach = 2000;
	std::atomic<int> posted{0};
	int handled = 0;
	{
		Watchdog watchdog(loop);
		std::vector<std::thread> posters;
		for (int i = 0; i < kThreads; ++i) {
			posters.emplace_back([&] {
				for (int n = 0; n < kEach; ++n) {
					posted.fetch_add(1);
					loop.Wake();
				}
			});
		}
		// One message per post, handled one at a time as the application does.
		loop.Run([&] {
			if (handled == posted.load())
				return false;
			if (++handled == kThreads * kEach)
				loop.Stop();
			return true;
		});
		for (std::thread& poster : posters)
			poster.join();
		EXPECT_FALSE(watchdog.Fired()) << handled << " of " << kThreads * kEach << " handled";
	}
	EXPECT_EQ(handled, kThreads * kEach);
	loop.Close();
}

TEST(EventLoop, AnUnwatchedDescriptorIsNotCalledBackEvenWhenItWasReadyInTheSameRound)
{
	BPrivate::EventLoop& loop = BPrivate::TheEventLoop();
	ASSERT_EQ(loop.Open("test", "org.vexomat.Test"), B_OK);
	Pipe first, second, stopper;
	// Called in the order of their descriptors within one round.
	ASSERT_LT(first.fds[0], second.fds[0]);
	int firstCalls = 0, secondCalls = 0;
	{
		Watchdog watchdog(loop);
		loop.Watch(first.fds[0], [&] {
			++firstCalls;
			first.Drain();
			loop.Unwatch(first.fds[0]);
			loop.Unwatch(second.fds[0]);
			stopper.Signal();
		});
		loop.Watch(second.fds[0], [&] {
			++secondCalls;
			second.Drain();
		});
		loop.Watch(stopper.fds[0], [&] {
			stopper.Drain();
			loop.Stop();
		});
		first.Signal();
		second.Signal();
		loop.Run([] { return false; });
		loop.Unwatch(stopper.fds[0]);
		EXPECT_FALSE(watchdog.Fired());
	}
	EXPECT_EQ(firstCalls, 1);
	EXPECT_EQ(secondCalls, 0);
	loop.Close();
}
