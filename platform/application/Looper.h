// BLooper: a FIFO message queue, a recursive lock and one thread that hands the
// queued messages, one at a time and while holding that lock, to the handler.
// The program relies on PostMessage (by code, or a message that is copied) being
// callable from any thread and returning at once; on Lock() being recursive,
// waiting as long as needed, and returning false once the looper has quit; and on
// Quit(). The lock is handed on in the order it was asked for, so a thread that
// asks a busy looper for it waits for the message in progress, not for the queue. To reach a looper that may have been deleted meanwhile, hold a BMessenger:
// it names the looper by a token that is never reused, not by its address.
// PostMessage takes only the queue's own mutex, never the looper's lock.
// A looper may be deleted by one of its own handlers, on its own thread: it is
// gone at once (threads waiting in Lock() get false, a BMessenger to it fails,
// queued messages are dropped), the message being handled is its last, and its
// thread ends as soon as that handler returns, without touching the deleted object.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include <Handler.h>
#include <Message.h>
#include <OS.h>

namespace BPrivate {
class LooperPort;
struct QueuedMessage;
}

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = nullptr);
	~BLooper() override;

	// Starts the looper's thread. Returns its id, or an error when it runs already.
	virtual thread_id Run();
	// On the looper's own thread: the loop ends once the current message has been
	// handled, and nothing more is accepted. From another thread: asks the looper
	// to quit ahead of its queue and waits until its thread has ended; that thread
	// should not hold the lock (levels it holds are released, and that is reported
	// on standard error). The object is not deleted: the application deletes its
	// windows, the owner of a plain looper deletes it.
	virtual void Quit();
	// Asked on B_QUIT_REQUESTED; true lets the looper quit. The default agrees.
	virtual bool QuitRequested();
	// Hands one message to its target (the looper itself when null). The default
	// turns B_QUIT_REQUESTED into QuitRequested() and Quit(). A message queued for
	// a handler that is gone, or that no longer belongs to this looper, is dropped.
	virtual void DispatchMessage(BMessage* message, BHandler* target);

	status_t PostMessage(uint32 what);
	// Copies the message; the caller keeps its own. B_BAD_PORT_ID once the looper
	// has quit.
	status_t PostMessage(BMessage* message);
	status_t PostMessage(BMessage* message, BHandler* target);

	bool Lock();
	void Unlock();
	// True when the calling thread holds the lock.
	bool IsLocked() const;

	thread_id Thread() const { return fThreadId; }

	// Kit-internal: the queue, which outlives the looper object, so that posts to
	// a looper that is gone fail cleanly.
	const std::shared_ptr<BPrivate::LooperPort>& Port() const { return fPort; }

protected:
	// For BApplication, which runs its loop on the calling thread: handles one
	// queued message if there is one; false when the queue was empty.
	bool HandleNextMessage();
	// True on the looper's own thread.
	bool IsLooperThread() const;

private:
	friend class BApplication;

	// Created: no thread yet. Running: the thread hands out messages. Quitting: the
	// loop ends after the current message. Destroying: the destructor, on another
	// thread, ends the loop without calling anything of the destroyed subclass.
	// Ended: the loop has returned, or the looper quit before it had a thread.
	enum class State { Created, Running, Quitting, Destroying, Ended };

	void Loop();
	// Handles one queued message under the lock; false when the loop ends. After a
	// handler deleted the looper it touches only the port.
	bool HandleQueued(BPrivate::LooperPort& port, BPrivate::QueuedMessage& queued);
	BHandler* TargetOf(int64 token);
	bool LoopEnded() const { return fState.load() == State::Ended; }
	void JoinThread();

	std::shared_ptr<BPrivate::LooperPort> fPort;
	std::thread fThread;
	thread_id fThreadId = -1;
	std::atomic<State> fState{State::Created};
};
