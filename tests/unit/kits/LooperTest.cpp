#include <Looper.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Recorder.h"

using namespace std::chrono_literals;

TEST(Looper, MessagesFromManyThreadsKeepEachThreadsOrder)
{
	Recorder looper;
	looper.Run();
	constexpr int kThreads = 4;
	constexpr int kEach = 500;
	std::vector<std::thread> posters;
	for (int source = 0; source < kThreads; ++source) {
		posters.emplace_back([&looper, source] {
			BMessage message(1);
			message.AddInt32("source", source);
			message.AddInt32("sequence", 0);
			for (int i = 0; i < kEach; ++i) {
				message.ReplaceInt32("sequence", i);
				ASSERT_EQ(looper.PostMessage(&message), B_OK);
			}
		});
	}
	for (std::thread& poster : posters)
		poster.join();
	ASSERT_TRUE(looper.WaitFor(kThreads * kEach));

	int32 next[kThreads] = {};
	for (const Seen& seen : looper.SeenSoFar()) {
		ASSERT_EQ(seen.sequence, next[seen.source]) << "source " << seen.source;
		++next[seen.source];
	}
	for (int32 count : next)
		EXPECT_EQ(count, kEach);
}

TEST(Looper, HandlerRunsUnderTheLooperLockAndWaitsForOtherHolders)
{
	Recorder looper;
	looper.Run();
	ASSERT_TRUE(looper.Lock());
	ASSERT_TRUE(looper.Lock()) << "the lock is recursive";
	looper.PostMessage(7);
	std::this_thread::sleep_for(100ms);
	EXPECT_TRUE(looper.SeenSoFar().empty()) << "handled while another thread held the lock";
	looper.Unlock();
	std::this_thread::sleep_for(50ms);
	EXPECT_TRUE(looper.SeenSoFar().empty()) << "one Unlock released two levels";
	looper.Unlock();

	ASSERT_TRUE(looper.WaitFor(1));
	const Seen seen = looper.SeenSoFar().front();
	EXPECT_EQ(seen.what, 7u);
	EXPECT_TRUE(seen.locked);
	EXPECT_FALSE(looper.IsLocked());
}

TEST(Looper, PostingCopiesTheMessage)
{
	Recorder looper;
	ASSERT_TRUE(looper.Lock());
	looper.Run();
	BMessage message(2);
	message.AddInt32("sequence", 1);
	looper.PostMessage(&message);
	message.ReplaceInt32("sequence", 2);
	message.what = 3;
	looper.Unlock();

	ASSERT_TRUE(looper.WaitFor(1));
	EXPECT_EQ(looper.SeenSoFar().front().what, 2u);
	EXPECT_EQ(looper.SeenSoFar().front().sequence, 1);
}

TEST(Looper, LockFailsOnceTheLooperIsGoneEvenForAWaiter)
{
	auto looper = std::make_unique<Recorder>();
	std::promise<void> inHandler;
	std::promise<void> release;
	looper->onMessage = [&](BMessage* message) {
		if (message->what != 1)
			return;
		inHandler.set_value();
		release.get_future().wait();
		looper->Quit();
	};
	looper->Run();
	looper->PostMessage(1);
	inHandler.get_future().wait();

	// A thread waiting for the lock while the handler quits the looper.
	auto waiter = std::async(std::launch::async, [&] { return looper->Lock(); });
	EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout) << "Lock did not wait";
	release.set_value();
	EXPECT_FALSE(waiter.get());

	EXPECT_FALSE(looper->Lock());
	EXPECT_EQ(looper->PostMessage(2), B_BAD_PORT_ID);
}

TEST(Looper, QuitFromAnotherThreadGoesAheadOfTheQueueRunsOnTheLooperAndJoins)
{
	struct QuitRecorder : Recorder {
		void Quit() override
		{
			quitOnOwnThread = IsLooperThread();
			Recorder::Quit();
		}
		bool quitOnOwnThread = false;
	} looper;
	looper.onMessage = [](BMessage*) { std::this_thread::sleep_for(20ms); };
	looper.Run();
	for (int i = 0; i < 50; ++i)
		looper.PostMessage(5);
	ASSERT_TRUE(looper.WaitFor(1));
	// Quit is called with the lock held, as a window's owner would.
	ASSERT_TRUE(looper.Lock());
	looper.Quit();

	EXPECT_TRUE(looper.quitOnOwnThread);
	EXPECT_LT(looper.SeenSoFar().size(), 50u) << "the quit waited behind the queue";
	EXPECT_FALSE(looper.Lock());
	EXPECT_EQ(looper.PostMessage(5), B_BAD_PORT_ID);
}

TEST(Looper, QuitRequestedDecidesOnQuitRequests)
{
	struct Refusing : Recorder {
		bool QuitRequested() override { return ++asked > 1; }
		std::atomic<int> asked{0};
	} looper;
	looper.Run();
	looper.PostMessage(B_QUIT_REQUESTED);
	looper.PostMessage(9);
	ASSERT_TRUE(looper.WaitFor(1));
	EXPECT_EQ(looper.SeenSoFar().front().what, 9u) << "a refused quit request is not handed on";
	EXPECT_TRUE(looper.Lock());
	looper.Unlock();

	looper.PostMessage(B_QUIT_REQUESTED);
	for (int i = 0; i < 3000 && looper.PostMessage(9) == B_OK; ++i)
		std::this_thread::sleep_for(10ms);
	EXPECT_EQ(looper.PostMessage(9), B_BAD_PORT_ID);
	EXPECT_EQ(looper.asked.load(), 2);
}
