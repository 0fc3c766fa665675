#include "LooperPort.h"

#include <map>

namespace BPrivate {

status_t LooperPort::Post(BMessage&& message, BHandler* target)
{
	std::function<void()> wake;
	{
		std::lock_guard lock(fQueueMutex);
		if (fClosed)
			return B_BAD_PORT_ID;
		fQueue.push_back(QueuedMessage{std::move(message), target, false});
		wake = fWake;
	}
	fQueueChanged.notify_one();
	if (wake)
		wake();
	return B_OK;
}

status_t LooperPort::PostQuitAhead()
{
	std::function<void()> wake;
	{
		std::lock_guard lock(fQueueMutex);
		if (fClosed)
			return B_BAD_PORT_ID;
		fQueue.push_front(QueuedMessage{BMessage(kQuitLooper), nullptr, true});
		wake = fWake;
	}
	fQueueChanged.notify_one();
	if (wake)
		wake();
	return B_OK;
}

QueuedMessage LooperPort::Next()
{
	std::unique_lock lock(fQueueMutex);
	fQueueChanged.wait(lock, [this] { return !fQueue.empty(); });
	QueuedMessage next = std::move(fQueue.front());
	fQueue.pop_front();
	return next;
}

bool LooperPort::TryNext(QueuedMessage* out)
{
	std::lock_guard lock(fQueueMutex);
	if (fQueue.empty())
		return false;
	*out = std::move(fQueue.front());
	fQueue.pop_front();
	return true;
}

void LooperPort::Close()
{
	std::lock_guard lock(fQueueMutex);
	fClosed = true;
	fQueue.clear();
}

bool LooperPort::IsClosed()
{
	std::lock_guard lock(fQueueMutex);
	return fClosed;
}

void LooperPort::SetWake(std::function<void()> wake)
{
	std::lock_guard lock(fQueueMutex);
	fWake = std::move(wake);
}

bool LooperPort::Lock()
{
	if (fGone.load())
		return false;
	fLock.Lock();
	if (fGone.load()) {
		fLock.Unlock();
		return false;
	}
	return true;
}

void LooperPort::Unlock()
{
	fLock.Unlock();
}

namespace {

struct Loopers {
	std::mutex mutex;
	std::map<const BLooper*, std::shared_ptr<LooperPort>> ports;
};

Loopers& AllLoopers()
{
	static Loopers loopers;
	return loopers;
}

}

void RegisterLooper(const BLooper* looper, std::shared_ptr<LooperPort> port)
{
	Loopers& loopers = AllLoopers();
	std::lock_guard lock(loopers.mutex);
	loopers.ports[looper] = std::move(port);
}

void UnregisterLooper(const BLooper* looper)
{
	Loopers& loopers = AllLoopers();
	std::lock_guard lock(loopers.mutex);
	loopers.ports.erase(looper);
}

std::shared_ptr<LooperPort> FindPort(const BLooper* looper)
{
	Loopers& loopers = AllLoopers();
	std::lock_guard lock(loopers.mutex);
	auto it = loopers.ports.find(looper);
	return it == loopers.ports.end() ? nullptr : it->second;
}

}
