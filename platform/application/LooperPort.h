// Kit-internal: the queue and lock of a looper, shared so that they outlive the
// looper object. Posting to a looper that has quit fails cleanly, and Lock() on a
// looper that is gone (even deleted) returns false, because both find the port
// through a registry keyed by the looper's address before they touch anything.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <Locker.h>
#include <Message.h>

class BHandler;
class BLooper;

namespace BPrivate {

struct QueuedMessage {
	BMessage message;
	BHandler* target = nullptr;
	bool internalQuit = false;
};

class LooperPort {
public:
	// Any thread. B_BAD_PORT_ID once closed.
	status_t Post(BMessage&& message, BHandler* target);
	// Any thread: an internal quit that goes ahead of every queued message.
	status_t PostQuitAhead();
	// The looper's thread: waits for the next message.
	QueuedMessage Next();
	// The looper's thread: the next message if there is one.
	bool TryNext(QueuedMessage* out);
	// No post is accepted from now on; queued messages are dropped.
	void Close();
	bool IsClosed();
	// Called after every accepted post, outside the queue's mutex. Set it before
	// the port is known to other threads.
	void SetWake(std::function<void()> wake);

	bool Lock();
	void Unlock();
	bool IsLocked() const { return fLock.IsLocked(); }
	int32 CountLocks() const { return fLock.CountLocks(); }
	// With the lock held: every later Lock() fails.
	void MarkGone() { fGone.store(true); }
	bool IsGone() const { return fGone.load(); }

private:
	std::mutex fQueueMutex;
	std::condition_variable fQueueChanged;
	std::deque<QueuedMessage> fQueue;
	bool fClosed = false;
	std::function<void()> fWake;

	BLocker fLock;
	std::atomic<bool> fGone{false};
};

// The live loopers, by address.
void RegisterLooper(const BLooper* looper, std::shared_ptr<LooperPort> port);
void UnregisterLooper(const BLooper* looper);
std::shared_ptr<LooperPort> FindPort(const BLooper* looper);

// A private code: a message the looper handles itself, on its own thread.
constexpr uint32 kQuitLooper = FourCC("_QLP");

}
