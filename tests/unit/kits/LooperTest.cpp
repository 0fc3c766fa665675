/*
 * Checks BLooper, BLocker and BMessenger across real threads. Recorder, the looper under most of
 * these tests, notes each message under its own mutex, so a test can poll it through Eventually
 * while the handler still holds the looper's lock. Where timing matters, promises or the looper's
 * lock keep a handler back until the test has set its scene. Never then watches for a while that
 * nothing happens, and Eventually waits for what must. Errors on a closed looper are checked as a
 * false Lock() and B_BAD_PORT_ID.
 */
#include <Locker.h>
#include <Looper.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <thread>

#include "Eventually.h"
#include "Recorder.h"

using namespace std::chrono_literals;
using vexomat::testing::Eventually;
using vexomat::testing::Never;

namespace {

// Set on a thread, it says when that thread has ended.
struct ThreadEnd {
	~ThreadEnd()
	{
		// Null on threads that did not ask for the signal, which then end without one.
		if (ended != nullptr)
			ended->set_value();
	}
	std::promise<void>* ended = nullptr;
};
// Its destructor runs at thread exit, after the thread's last handler has returned, so the signal
// covers the loop's own code too.
thread_local ThreadEnd tEnd;

// Polls without consuming the result, so get() still works afterwards. The condition keeps a
// reference: the future must outlive it and stay where it is.
template<typename Future>
std::function<bool()> IsReady(Future& future)
{
	return [&future] { return future.wait_for(0s) == std::future_status::ready; };
}

}	// namespace

// Order is promised per posting thread only; how the four streams mix is left open.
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
				// Replaced, not added: a second value under the name would leave FindInt32
				// returning the first, and every message would read 0.
				message.ReplaceInt32("sequence", i);
				ASSERT_EQ(looper.PostMessage(&message), B_OK);
			}
		});
	}
	for (std::thread& poster : posters)
		poster.join();
	ASSERT_TRUE(Eventually(looper.HasSeen(kThreads * kEach), "every message to be handled"));

	// next[s] is the sequence number expected next from source s. With 0 and 1 seen from source 2,
	// next[2] is 2, so a lost, repeated or overtaking message fails at once.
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
	// The lock is now two levels deep, so it takes two Unlock() calls before the handler can run.
	ASSERT_TRUE(looper.Lock()) << "the lock is recursive";
	looper.PostMessage(7);
	EXPECT_TRUE(Never(looper.HasSeen(1), "handled while another thread held the lock", 100ms));
	looper.Unlock();
	EXPECT_TRUE(Never(looper.HasSeen(1), "one Unlock released two levels", 50ms));
	looper.Unlock();

	ASSERT_TRUE(Eventually(looper.HasSeen(1), "the message to be handled"));
	const Seen seen = looper.SeenSoFar().front();
	EXPECT_EQ(seen.what, 7u);
	EXPECT_TRUE(seen.locked);
	// The handler may still be running with the lock held, since it records before it returns.
	// IsLocked() has to answer for the calling thread, not for whoever holds the lock.
	EXPECT_FALSE(looper.IsLocked());
}

TEST(Looper, PostingCopiesTheMessage)
{
	Recorder looper;
	// Held until the original has been changed, so the handler cannot read the message too early.
	// A queue that kept a pointer would deliver 3 and sequence 2 instead of 2 and 1.
	ASSERT_TRUE(looper.Lock());
	looper.Run();
	BMessage message(2);
	message.AddInt32("sequence", 1);
	looper.PostMessage(&message);
	message.ReplaceInt32("sequence", 2);
	message.what = 3;
	looper.Unlock();

	ASSERT_TRUE(Eventually(looper.HasSeen(1), "the message to be handled"));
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
		// The handler stays here with the looper's lock held, which gives the waiter below time to
		// block in Lock().
		release.get_future().wait();
		// Quit() ends the looper but leaves the object, so Recorder can still note this message
		// and the test can call Lock() and PostMessage() afterwards.
		looper->Quit();
	};
	looper->Run();
	looper->PostMessage(1);
	inHandler.get_future().wait();

	// A thread waiting for the lock while the handler quits the looper.
	auto waiter = std::async(std::launch::async, [&] { return looper->Lock(); });
	EXPECT_TRUE(Never(IsReady(waiter), "Lock returned while the handler held the lock", 100ms));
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
			// The call from the test's thread enters this override first and stores false. The
			// true expected below can come only from a further call on the looper's own thread. A
			// plain bool will do because Quit() has joined that thread before it is read.
			quitOnOwnThread = IsLooperThread();
			Recorder::Quit();
		}
		bool quitOnOwnThread = false;
	} looper;
	// Fifty messages of 20 ms make a queue of about a second, long enough to tell a quit that
	// overtakes it from one that waits its turn.
	looper.onMessage = [](BMessage*) { std::this_thread::sleep_for(20ms); };
	looper.Run();
	for (int i = 0; i < 50; ++i)
		looper.PostMessage(5);
	ASSERT_TRUE(Eventually(looper.HasSeen(1), "the first message to be handled"));
	// Quit is called with the lock held: the lock is released, and that is said.
	ASSERT_TRUE(looper.Lock());
	testing::internal::CaptureStderr();
	looper.Quit();
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(said.find("BLooper::Quit"), std::string::npos) << said;
	// One newline means one line of complaint, so the warning is not repeated when the quit moves
	// to the other thread.
	EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
	EXPECT_FALSE(looper.IsLocked());

	EXPECT_TRUE(looper.quitOnOwnThread);
	EXPECT_LT(looper.SeenSoFar().size(), 50u) << "the quit waited behind the queue";
	EXPECT_FALSE(looper.Lock());
	EXPECT_EQ(looper.PostMessage(5), B_BAD_PORT_ID);
}

TEST(Looper, ALockWaitsForAtMostTheMessageInProgress)
{
	// A looper works through a stream of messages; another thread locks it again and
	// again meanwhile. Each Lock() may wait for the message in progress, not for the
	// queue behind it: the messages started while a Lock() waited are counted.
	constexpr int kMessages = 60;
	std::atomic<bool> asking{false};
	std::atomic<int> startedWhileAsking{0};
	Recorder looper;
	looper.onMessage = [&](BMessage*) {
		// A message that was already running when asking was set has passed this check and is not
		// counted. What is counted got its turn while a Lock() was waiting.
		if (asking.load())
			++startedWhileAsking;
		std::this_thread::sleep_for(20ms);
	};
	looper.Run();
	for (int i = 0; i < kMessages; ++i)
		looper.PostMessage(5);

	int rounds = 0;
	int mostPassed = 0;
	const auto lockOnce = [&] {
		// The counter runs on through the whole test, so each round takes the difference. Going
		// from 3 to 4 during one Lock() means one message passed it.
		const int before = startedWhileAsking.load();
		asking.store(true);
		EXPECT_TRUE(looper.Lock());
		asking.store(false);
		mostPassed = std::max(mostPassed, startedWhileAsking.load() - before);
		++rounds;
		// Read with the lock held, between two handlers, so no message is half done when the end
		// is decided.
		const bool done = looper.SeenSoFar().size() == std::size_t(kMessages);
		looper.Unlock();
		return done;
	};
	ASSERT_TRUE(Eventually(lockOnce, "the queue to be worked through between the locks"));
	// If the first Lock() had waited for the whole queue, there would be one round only.
	EXPECT_GT(rounds, 1);
	// One message in progress is the bound; a loaded machine may let a few more start
	// before the asking thread has drawn its turn, never the queue.
	EXPECT_LE(mostPassed, kMessages / 4) << "a Lock() waited behind the queue: " << mostPassed
		<< " messages started meanwhile";
}

TEST(Looper, QuitRequestedDecidesOnQuitRequests)
{
	struct Refusing : Recorder {
		// Refuses the first request (1 > 1 is false) and accepts the second (2 > 1).
		bool QuitRequested() override { return ++asked > 1; }
		std::atomic<int> asked{0};
	} looper;
	looper.Run();
	looper.PostMessage(B_QUIT_REQUESTED);
	looper.PostMessage(9);
	// Message 9 was queued behind the request, so once it is recorded the refusal has already
	// happened.
	ASSERT_TRUE(Eventually(looper.HasSeen(1), "the message behind the refused quit"));
	EXPECT_EQ(looper.SeenSoFar().front().what, 9u) << "a refused quit request is not handed on";
	EXPECT_TRUE(looper.Lock());
	looper.Unlock();

	looper.PostMessage(B_QUIT_REQUESTED);
	// Tries that come before the looper closes may queue more 9s; they do no harm, as only the
	// quit requests are counted below.
	EXPECT_TRUE(Eventually([&] { return looper.PostMessage(9) == B_BAD_PORT_ID; },
		"the second quit request to close the looper"));
	EXPECT_EQ(looper.asked.load(), 2);
}

TEST(Looper, AMessengerToADeletedLooperNeverReachesTheLooperThatTookItsAddress)
{
	// The second looper is built in the first one's storage: the same address.
	alignas(Recorder) unsigned char storage[sizeof(Recorder)];
	auto* first = new (storage) Recorder;
	first->Run();
	const BMessenger toFirst(first);
	ASSERT_TRUE(toFirst.LockTarget());
	toFirst.UnlockTarget();
	// Ends the first looper and its thread but leaves the storage free for the second.
	first->~Recorder();

	auto* second = new (storage) Recorder;
	second->Run();
	const BMessenger toSecond(second);
	ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));

	EXPECT_FALSE(toFirst.IsValid());
	EXPECT_FALSE(toFirst.LockTarget()) << "the old handle locked the new looper";
	EXPECT_FALSE(second->IsLocked());
	EXPECT_EQ(toFirst.SendMessage(1), B_BAD_PORT_ID);

	// The new looper is free for others and gets only what is meant for it.
	auto other = std::async(std::launch::async, [&] {
		// This has to run on another thread. The lock is recursive, so the test's own thread would
		// get it even if the old handle had left it locked.
		const bool locked = toSecond.LockTarget();
		if (locked)
			toSecond.UnlockTarget();
		return locked;
	});
	EXPECT_TRUE(Eventually(IsReady(other), "another thread to lock the new looper"));
	EXPECT_TRUE(other.get());
	EXPECT_EQ(toSecond.SendMessage(2), B_OK);
	// A last message behind it: whatever else reached the new looper came before.
	EXPECT_EQ(toSecond.SendMessage(3), B_OK);
	ASSERT_TRUE(Eventually(second->HasSeen(2), "the new looper's own messages"));
	// A stray message 1 would have been queued before 2 and would show as the first entry or as a
	// third one.
	ASSERT_EQ(second->SeenSoFar().size(), 2u);
	EXPECT_EQ(second->SeenSoFar().front().what, 2u);
	second->~Recorder();
}

TEST(Looper, ALooperDeletedByItsOwnHandlerIsGoneAndItsThreadEndsWithoutTouchingIt)
{
	// Everything it reports lives outside it, since it deletes itself.
	struct Outside {
		std::promise<void> handling;
		std::promise<void> waiting;
		std::promise<void> deleted;
		std::promise<void> threadEnded;
		std::atomic<int> handledAfter{0};
	} outside;
	struct SelfDeleting : BLooper {
		explicit SelfDeleting(Outside* outside) : fOutside(outside) {}
		void MessageReceived(BMessage* message) override
		{
			// Copied to the stack because the member is gone after the delete.
			Outside* outside = fOutside;
			if (message->what != 1) {
				++outside->handledAfter;
				return;
			}
			tEnd.ended = &outside->threadEnded;
			outside->handling.set_value();
			outside->waiting.get_future().wait();
			// Deletes the looper on its own thread with its lock held. From here on the handler
			// may use its locals only.
			delete this;
			outside->deleted.set_value();
		}
		Outside* fOutside;
	};

	// Taken before the looper runs: a promise gives out its future once, and IsReady needs a named
	// one to poll.
	std::future<void> deleted = outside.deleted.get_future();
	std::future<void> threadEnded = outside.threadEnded.get_future();
	auto* looper = new SelfDeleting(&outside);
	looper->Run();
	const BMessenger messenger(looper);
	looper->PostMessage(1);
	// The looper is still alive here, as the handler of message 1 waits for a thread that is
	// started further down. This message must be dropped with the queue.
	looper->PostMessage(2);

	// A thread that waits for the lock while the handler (which holds it) deletes
	// the looper. It asks only once the handler runs: taken before, the lock would
	// keep the handler from ever running.
	auto waiter = std::async(std::launch::async, [&] {
		outside.handling.get_future().wait();
		outside.waiting.set_value();
		// Whether this call comes before or after the delete is left open; both must give false.
		return messenger.LockTarget();
	});
	ASSERT_TRUE(Eventually(IsReady(deleted), "the handler to delete its looper"));
	EXPECT_FALSE(waiter.get()) << "a thread waiting for the lock got a deleted looper";
	EXPECT_FALSE(messenger.LockTarget());
	EXPECT_EQ(messenger.SendMessage(3), B_BAD_PORT_ID);
	EXPECT_TRUE(Eventually(IsReady(threadEnded), "the deleted looper's thread to end"));
	// Checked after the thread has ended, when nothing can be handled any more.
	EXPECT_EQ(outside.handledAfter.load(), 0);
}

// Run once with the lock free and once with it held elsewhere, since the refusal must leave both
// states as they were.
TEST(Locker, AnUnlockByAThreadThatDoesNotHoldTheLockIsSaidAndChangesNothing)
{
	BLocker locker;
	const struct {
		const char* what;
		bool heldByOther;
	} cases[] = {
		{"nobody holds it", false},
		{"another thread holds it", true},
	};
	for (const auto& entry : cases) {
		std::promise<void> held;
		std::promise<void> release;
		std::thread holder;
		if (entry.heldByOther) {
			holder = std::thread([&] {
				locker.Lock();
				held.set_value();
				release.get_future().wait();
				locker.Unlock();
			});
			held.get_future().wait();
		}
		testing::internal::CaptureStderr();
		locker.Unlock();
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_NE(said.find("BLocker::Unlock"), std::string::npos) << entry.what << ": " << said;
		EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << entry.what;
		if (entry.heldByOther) {
			// Held by the other thread, yet false here: the answer is for the caller.
			EXPECT_FALSE(locker.IsLocked());
			release.set_value();
			holder.join();
		}
		ASSERT_TRUE(locker.Lock()) << entry.what;
		// A count of 1 shows that the refused Unlock() did not push it below zero. In the second
		// case, getting the lock at all shows that the holder could still release it.
		EXPECT_EQ(locker.CountLocks(), 1) << entry.what;
		locker.Unlock();
	}
}
