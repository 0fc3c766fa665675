// BLocker: a recursive lock that any thread may take.
// The program relies on Lock() waiting as long as needed, on a thread being able
// to take a lock it already holds, and on Unlock() releasing one level. It is not
// a reader/writer lock and has no time-outs. Unlock() by a thread that does not
// hold the lock changes nothing and says so in one line on standard error.
#pragma once

#include <atomic>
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
	std::recursive_mutex fMutex;
	std::atomic<std::thread::id> fOwner{};
	int32 fLevels = 0;
};
