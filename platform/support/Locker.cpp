#include "Locker.h"

BLocker::BLocker(const char*)
{
}

bool BLocker::Lock()
{
	fMutex.lock();
	fOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
	++fLevels;
	return true;
}

void BLocker::Unlock()
{
	if (!IsLocked())
		return;
	if (--fLevels == 0)
		fOwner.store(std::thread::id(), std::memory_order_relaxed);
	fMutex.unlock();
}

bool BLocker::IsLocked() const
{
	return fOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int32 BLocker::CountLocks() const
{
	return IsLocked() ? fLevels : 0;
}
