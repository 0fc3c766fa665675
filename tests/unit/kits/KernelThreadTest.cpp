/*
 * Drives threads through spawn, resume, suspend, kill and wait, and judges them by their effects.
 * In the fixture, a timer thread posts numbered frames to a Recorder looper, and the tests read
 * back what the looper handled. Handling lags behind posting, so a marker message is posted once
 * the thread is stopped: frames before it were merely queued, while a frame after it was posted
 * too late. The tests outside the fixture check error codes, thread results and the number of
 * system threads.
 */
#include <OS.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <thread>

#include "Eventually.h"

#include "Recorder.h"

using namespace std::chrono_literals;
using vexomat::testing::Eventually;
using vexomat::testing::Never;

namespace {

constexpr uint32 kFrame = FourCC("abcd");
constexpr uint32 kMarker = FourCC("mark");

// Posts 4, 3, 2, 1, 0, 4, ... to a looper, one every millisecond, forever.
struct Timer {
	Recorder* target;
	std::atomic<bool>* unwound;
};

// Lives on the timer thread's stack; its destructor runs only if that stack is unwound, which is
// how a test tells a clean end from an abrupt one.
struct SetOnExit {
	std::atomic<bool>* flag;
	~SetOnExit() { flag->store(true); }
};

int32 TimerEntry(void* data)
{
	Timer* timer = static_cast<Timer*>(data);
	SetOnExit guard{timer->unwound};
	BMessage frame(kFrame);
	// The field must exist before the loop, which only replaces its value.
	frame.AddInt32("sequence", 0);
	// Never returns by itself, so a test that resumes this thread has to kill it before the
	// fixture's looper and flag are destroyed.
	for (;;) {
		for (int32 i = 5; i > 0; --i) {
			frame.ReplaceInt32("sequence", i - 1);
			timer->target->PostMessage(&frame);
			snooze(1000);
		}
	}
	return 1;
}

// The frames the looper saw after the last marker.
std::vector<int32> FramesAfterMarker(Recorder& looper)
{
	// Each marker empties the list, so only frames behind the latest one remain; without a marker,
	// all frames are returned.
	std::vector<int32> frames;
	for (const Seen& seen : looper.SeenSoFar()) {
		if (seen.what == kMarker)
			frames.clear();
		else if (seen.what == kFrame)
			frames.push_back(seen.sequence);
	}
	return frames;
}

class KernelThread : public ::testing::Test {
protected:
	void SetUp() override { looper.Run(); }

	void WaitForFrames(std::size_t count)
	{
		// The target is relative to what has been recorded at the time of the call: with 10
		// messages seen and a count of 3 it waits for 13. Markers count as messages too. A failed
		// assertion leaves only this helper, not the calling test.
		ASSERT_TRUE(Eventually(looper.HasSeen(looper.SeenSoFar().size() + count), "frames"));
	}

	// Posts a marker behind everything posted so far, and waits until the marker
	// itself is handled: frames posted before it may still be in the queue, and
	// they must not be taken for the marker.
	void Mark()
	{
		// Counted before posting; counted afterwards, the new marker might already be included and
		// the wait would never end.
		const std::size_t before = MarkersSeen();
		looper.PostMessage(kMarker);
		ASSERT_TRUE(Eventually([&] { return MarkersSeen() > before; }, "the marker to be handled"));
	}

	std::size_t MarkersSeen()
	{
		const std::vector<Seen> seen = looper.SeenSoFar();
		return std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.what == kMarker; });
	}

	// A condition for Never: a frame was handled after the last marker.
	std::function<bool()> FrameAfterMarker()
	{
		return [this] { return !FramesAfterMarker(looper).empty(); };
	}

	Recorder looper;
	std::atomic<bool> unwound{false};
	Timer timer{&looper, &unwound};
};

}

TEST_F(KernelThread, IsCreatedSuspendedAndRunsOnResume)
{
	const thread_id id = spawn_thread(TimerEntry, "Timer thread", B_LOW_PRIORITY, &timer);
	ASSERT_GT(id, 0);
	// Nothing else posts to the looper in this test, so a single recorded message would mean that
	// the thread had started.
	EXPECT_TRUE(Never(looper.HasSeen(1), "a new thread ran before resume_thread", 100ms));

	ASSERT_EQ(resume_thread(id), B_OK);
	WaitForFrames(3);
	const std::vector<Seen> seen = looper.SeenSoFar();
	EXPECT_EQ(seen[0].sequence, 4) << "the first frame is posted at once";
	EXPECT_EQ(seen[1].sequence, 3);
	EXPECT_EQ(seen[2].sequence, 2);
	EXPECT_EQ(kill_thread(id), B_OK);
}

TEST_F(KernelThread, NothingIsPostedWhileSuspendedAndResumeGoesOnWhereItStood)
{
	const thread_id id = spawn_thread(TimerEntry, "Timer thread", B_LOW_PRIORITY, &timer);
	ASSERT_EQ(resume_thread(id), B_OK);
	for (int round = 0; round < 5; ++round) {
		SCOPED_TRACE(round);
		WaitForFrames(7);
		ASSERT_EQ(suspend_thread(id), B_OK);
		Mark();
		const std::vector<Seen> before = looper.SeenSoFar();
		// Finds the last frame handled before the pause. The countdown wraps, so after 3 the next
		// must be 2, and after 0 it must be 4.
		int32 last = -1;
		for (const Seen& seen : before) {
			if (seen.what == kFrame)
				last = seen.sequence;
		}
		EXPECT_TRUE(Never(FrameAfterMarker(), "posted after suspend_thread returned", 50ms));

		ASSERT_EQ(resume_thread(id), B_OK);
		WaitForFrames(1);
		const std::vector<int32> after = FramesAfterMarker(looper);
		ASSERT_FALSE(after.empty());
		EXPECT_EQ(after.front(), last == 0 ? 4 : last - 1) << "the sequence restarted";
	}
	EXPECT_EQ(kill_thread(id), B_OK);
}

TEST_F(KernelThread, NothingIsPostedAfterKillAndTheStackIsUnwound)
{
	const thread_id id = spawn_thread(TimerEntry, "Timer thread", B_LOW_PRIORITY, &timer);
	ASSERT_EQ(resume_thread(id), B_OK);
	WaitForFrames(5);
	// Killed by a thread that holds the target's lock, as a window's Quit does.
	ASSERT_TRUE(looper.Lock());
	ASSERT_EQ(kill_thread(id), B_OK);
	looper.Unlock();
	// Read straight after kill_thread with no waiting, so the call must not return before the
	// thread's locals are destroyed.
	EXPECT_TRUE(unwound.load()) << "the killed thread's locals were not destroyed";
	Mark();
	EXPECT_TRUE(Never(FrameAfterMarker(), "posted after kill_thread returned", 50ms));

	EXPECT_EQ(resume_thread(id), B_BAD_THREAD_ID);
	EXPECT_EQ(suspend_thread(id), B_BAD_THREAD_ID);
	EXPECT_EQ(kill_thread(id), B_BAD_THREAD_ID);
}

TEST_F(KernelThread, KillingASuspendedThreadEndsItWithoutRunningIt)
{
	struct Case {
		const char* name;
		bool runFirst;
	} const cases[] = {{"never resumed", false}, {"paused", true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// The flag is shared by both cases and has to be cleared for each.
		unwound = false;
		const thread_id id = spawn_thread(TimerEntry, "Timer thread", B_LOW_PRIORITY, &timer);
		if (c.runFirst) {
			resume_thread(id);
			WaitForFrames(2);
			suspend_thread(id);
		}
		Mark();
		ASSERT_EQ(kill_thread(id), B_OK);
		// A thread that was never resumed has not entered TimerEntry, so no guard exists to set
		// the flag; the paused one has a guard that must be destroyed.
		EXPECT_EQ(unwound.load(), c.runFirst);
		EXPECT_TRUE(Never(FrameAfterMarker(), "posted after kill_thread returned", 20ms));
	}
}

TEST_F(KernelThread, IsNeverEndedWhileItHoldsALock)
{
	// Takes the looper's lock, sleeps holding it, lets go, sleeps, again and again.
	struct Holder {
		Recorder* looper;
		std::atomic<int> rounds{0};
	} holder{&looper};
	const thread_id id = spawn_thread([](void* data) -> int32 {
		auto* h = static_cast<Holder*>(data);
		for (;;) {
			if (h->looper->Lock()) {
				snooze(2000);
				h->looper->Unlock();
			}
			// Counted after the unlock, so three rounds mean the thread has been through the
			// locked stretch repeatedly. It sleeps 2000 of about every 2500 microseconds with the
			// lock held, so the kill is likely to arrive during that stretch.
			++h->rounds;
			snooze(500);
		}
		return 0;
	}, "Lock holder", B_LOW_PRIORITY, &holder);
	ASSERT_EQ(resume_thread(id), B_OK);
	ASSERT_TRUE(Eventually([&] { return holder.rounds.load() >= 3; },
		"the holder to take and release the lock three times"));
	ASSERT_EQ(kill_thread(id), B_OK);
	ASSERT_TRUE(looper.Lock()) << "the killed thread ended while it held the lock";
	looper.Unlock();
	Mark();
}

TEST(KernelThreads, ReportErrorsForBadIdsAndFailedSpawns)
{
	for (thread_id bad : {-1, 0, 999999}) {
		SCOPED_TRACE(bad);
		EXPECT_EQ(resume_thread(bad), B_BAD_THREAD_ID);
		EXPECT_EQ(suspend_thread(bad), B_BAD_THREAD_ID);
		EXPECT_EQ(kill_thread(bad), B_BAD_THREAD_ID);
		EXPECT_EQ(wait_for_thread(bad, nullptr), B_BAD_THREAD_ID);
	}
	EXPECT_EQ(spawn_thread(nullptr, "none", B_LOW_PRIORITY, nullptr), B_BAD_VALUE);

	// Has to be switched off again below, as later tests spawn threads. The check between is an
	// expectation, so its failure does not skip the reset.
	set_spawn_thread_failure_for_testing(true);
	EXPECT_LT(spawn_thread([](void*) -> int32 { return 0; }, "x", B_LOW_PRIORITY, nullptr), 0);
	set_spawn_thread_failure_for_testing(false);
}

TEST(KernelThreads, WaitForThreadStartsItAndGivesItsResult)
{
	// Static so that the lambda can reach it without a capture; a capturing lambda would not
	// convert to the function pointer spawn_thread takes.
	static std::atomic<thread_id> self{0};
	const thread_id id = spawn_thread([](void*) -> int32 {
		self = find_thread(nullptr);
		snooze(1000);
		return 42;
	}, "worker", B_NORMAL_PRIORITY, nullptr);
	ASSERT_GT(id, 0);
	EXPECT_EQ(find_thread("worker"), id);
	status_t result = 0;
	// There is no resume_thread before this: waiting alone must start the suspended thread.
	ASSERT_EQ(wait_for_thread(id, &result), B_OK);
	EXPECT_EQ(result, 42);
	EXPECT_EQ(self.load(), id);
	// The test's own thread was not made by spawn_thread and is reported as 0.
	EXPECT_EQ(find_thread(nullptr), 0);
}

namespace {

// The system threads of this process.
std::ptrdiff_t CountSystemThreads()
{
	// Linux keeps one directory entry here per thread of the process.
	return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
		std::filesystem::directory_iterator());
}

}

TEST(KernelThreads, OneThatHasNeverRunHoldsNoSystemThreadUntilItIsResumed)
{
	struct Lazy {
		std::atomic<bool> ran{false};
		// Holds the thread alive while the system threads are counted; it must be set before
		// wait_for_thread, or both sides would wait forever.
		std::promise<void> release;
	} lazy;
	const std::ptrdiff_t before = CountSystemThreads();
	const thread_id id = spawn_thread([](void* data) -> int32 {
		auto* self = static_cast<Lazy*>(data);
		self->ran = true;
		self->release.get_future().wait();
		return 7;
	}, "lazy", B_LOW_PRIORITY, &lazy);
	ASSERT_GT(id, 0);
	EXPECT_EQ(suspend_thread(id), B_OK);
	// At most, not equal: an unrelated thread of the process may end between the two counts.
	EXPECT_LE(CountSystemThreads(), before) << "a thread that has never run holds a system thread";
	EXPECT_FALSE(lazy.ran.load());

	ASSERT_EQ(resume_thread(id), B_OK);
	EXPECT_TRUE(Eventually([&] { return lazy.ran.load(); }, "the resumed thread to run"));
	EXPECT_GT(CountSystemThreads(), before);
	lazy.release.set_value();
	status_t result = 0;
	ASSERT_EQ(wait_for_thread(id, &result), B_OK);
	EXPECT_EQ(result, 7);
}
