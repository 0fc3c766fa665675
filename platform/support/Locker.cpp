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
	fMutex.lock();
	fOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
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
	if (--fLevels == 0)
		fOwner.store(std::thread::id(), std::memory_order_relaxed);
	fMutex.unlock();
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
