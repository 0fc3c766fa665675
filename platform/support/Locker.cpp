#include "Locker.h"

#include <cerrno>
#include <cstdio>

namespace {

thread_local int32 tLocksHeld = 0;

}

BLocker::BLocker(const char*)
{
}

bool BLocker::Lock()
{
	if (!IsLocked()) {
		std::unique_lock lock(fMutex);
		const uint64 ticket = fNextTicket++;
		fServed.wait(lock, [&] { return fServing == ticket; });
		fOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
	}
	++fLevels;
	++tLocksHeld;
	return true;
}

void BLocker::Unlock()
{
	if (!IsLocked()) {
		// Nothing to release: a caller's Lock/Unlock pairs do not match.
		std::fprintf(stderr, "%s: BLocker::Unlock by a thread that does not hold the lock\n",
			program_invocation_short_name);
		return;
	}
	--tLocksHeld;
	if (--fLevels > 0)
		return;
	// Served and woken under the mutex: the next holder may destroy this lock as
	// soon as it has it.
	std::lock_guard lock(fMutex);
	fOwner.store(std::thread::id(), std::memory_order_relaxed);
	++fServing;
	fServed.notify_all();
}

int32 BLocker::CountLocksHeldByCallingThread()
{
	return tLocksHeld;
}

bool BLocker::IsLocked() const
{
	return fOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int32 BLocker::CountLocks() const
{
	return IsLocked() ? fLevels : 0;
}
