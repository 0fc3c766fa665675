// Kit-internal: the queue and lock of a looper, shared so that they outlive the
// looper object. Posting to a looper that has quit fails cleanly, and Lock() on a
// looper that is gone returns false. Handlers and loopers are registered under
// tokens from a 64-bit counter that are never given twice: a queued message names
// its target by token, and a messenger finds its looper's port by token, so
// neither can reach a new object that took a deleted one's address.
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
	// The target handler's token; 0 for the looper itself.
	int64 target = 0;
	bool internalQuit = false;
};

class LooperPort {
public:
	// Any thread. B_BAD_PORT_ID once closed.
	status_t Post(BMessage&& message, int64 target = 0);
	// Any thread: an internal quit that goes ahead of every queued message.
	status_t PostQuitAhead();
	// The looper's thread: waits for the next message.
	QueuedMessage Next();
	// The looper's thread: the next message if there is one.
	bool TryNext(QueuedMessage* out);
	// No post is accepted from now on; queued messages are dropped.
	void Close();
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
	// With the lock held, on the looper's own thread: the looper object has been
	// deleted by one of its handlers, and its loop must end without touching it.
	void MarkDeleted() { fDeleted = true; }
	bool IsDeleted() const { return fDeleted; }

private:
	std::mutex fQueueMutex;
	std::condition_variable fQueueChanged;
	std::deque<QueuedMessage> fQueue;
	bool fClosed = false;
	std::function<void()> fWake;

	BLocker fLock;
	std::atomic<bool> fGone{false};
	bool fDeleted = false;
};

// Every live handler (a looper is one) by token. RegisterHandler gives the new
// token. A handler found by token may be used only under its looper's lock, which
// is held whenever a handler is removed and deleted.
int64 RegisterHandler(BHandler* handler);
void UnregisterHandler(int64 token);
BHandler* FindHandler(int64 token);
// A looper's port, under the looper's token, from its construction to its
// destruction.
void SetPort(int64 looper, std::shared_ptr<LooperPort> port);
std::shared_ptr<LooperPort> FindPort(int64 looper);

// A private code: a message the looper handles itself, on its own thread.
constexpr uint32 kQuitLooper = FourCC("_QLP");

}
