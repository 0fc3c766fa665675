/*
 * Holds a looper's message queue and lock, and the table that maps tokens to handlers and ports.
 * Posters and the loop meet at the queue mutex; the looper's lock is separate, so posting does not
 * wait for a handler in progress. Closing refuses further posts and empties the queue, while the
 * gone flag makes Lock() fail.
 */
#include "LooperPort.h"

#include <map>

namespace BPrivate {

status_t LooperPort::Post(BMessage&& message, int64 target)
{
	std::function<void()> wake;
	{
		std::lock_guard lock(fQueueMutex);
		if (fClosed)
			return B_BAD_PORT_ID;
		fQueue.push_back(QueuedMessage{std::move(message), target, false});
		// Copied under the mutex and called after its release, so that waking does not run with
		// the queue locked.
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
		fQueue.push_front(QueuedMessage{BMessage(kQuitLooper), 0, true});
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
	// The condition is checked again after each wake-up, so a spurious one does not reach front()
	// on an empty queue.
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
	// Asked again because the looper may have gone while this thread waited for the lock.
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

struct Registered {
	BHandler* handler = nullptr;
	// Stays null for a handler that is not a looper; SetPort() fills it in.
	std::shared_ptr<LooperPort> port;
};

struct Handlers {
	std::mutex mutex;
	std::map<int64, Registered> byToken;
	int64 nextToken = 1;
};

Handlers& AllHandlers()
{
	static Handlers handlers;
	return handlers;
}

}

int64 RegisterHandler(BHandler* handler)
{
	Handlers& handlers = AllHandlers();
	std::lock_guard lock(handlers.mutex);
	// Counts up from 1, leaving 0 free to mean the looper itself.
	const int64 token = handlers.nextToken++;
	handlers.byToken[token].handler = handler;
	return token;
}

void UnregisterHandler(int64 token)
{
	Handlers& handlers = AllHandlers();
	std::lock_guard lock(handlers.mutex);
	handlers.byToken.erase(token);
}

BHandler* FindHandler(int64 token)
{
	Handlers& handlers = AllHandlers();
	std::lock_guard lock(handlers.mutex);
	auto it = handlers.byToken.find(token);
	return it == handlers.byToken.end() ? nullptr : it->second.handler;
}

void SetPort(int64 looper, std::shared_ptr<LooperPort> port)
{
	Handlers& handlers = AllHandlers();
	std::lock_guard lock(handlers.mutex);
	auto it = handlers.byToken.find(looper);
	if (it != handlers.byToken.end())
		it->second.port = std::move(port);
}

std::shared_ptr<LooperPort> FindPort(int64 looper)
{
	Handlers& handlers = AllHandlers();
	std::lock_guard lock(handlers.mutex);
	auto it = handlers.byToken.find(looper);
	// The shared pointer keeps the port alive for the caller even if the looper goes meanwhile.
	return it == handlers.byToken.end() ? nullptr : it->second.port;
}

}
