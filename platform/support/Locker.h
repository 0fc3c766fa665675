// BLocker: a recursive lock that any thread may take, handed on in the order it
// was asked for.
// The program relies on Lock() waiting as long as needed, on a thread being able
// to take a lock it already holds, and on Unlock() releasing one level. When the
// last level is released, the thread that has waited longest gets the lock, ahead
// of the thread that just let it go: a looper that locks itself for each message
// keeps another thread out for at most the message in progress. It is not a
// reader/writer lock and has no time-outs. Unlock() by a thread that does not hold
// the lock changes nothing and says so in one line on standard error.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "SupportDefs.h"

class BLocker {
public:
	BLocker() = default;
	explicit BLocker(const char* name);
	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;

	bool Lock();
	void Unlock();
	// True when the calling thread holds the lock.
	bool IsLocked() const;
	// Levels the calling thread holds (0 when another thread or nobody holds it).
	int32 CountLocks() const;
	// Levels of every BLocker that the calling thread holds; a kernel thread is
	// never ended while this is above 0.
	static int32 CountLocksHeldByCallingThread();

private:
	// A ticket lock: each thread that asks draws the next ticket and takes the lock
	// when its ticket is served; releasing the last level serves the next one.
	std::mutex fMutex;
	std::condition_variable fServed;
	uint64 fNextTicket = 0;
	uint64 fServing = 0;
	std::atomic<std::thread::id> fOwner{};
	int32 fLevels = 0;
};
