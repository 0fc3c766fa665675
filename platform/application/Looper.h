// BLooper: a FIFO message queue, a recursive lock and one thread that hands the
// queued messages, one at a time and while holding that lock, to the handler.
// The program relies on PostMessage (by code, or a message that is copied) being
// callable from any thread and returning at once; on Lock() being recursive,
// waiting as long as needed, and returning false once the looper is gone (even
// when the object has already been deleted); and on Quit().
// PostMessage takes only the queue's own mutex, never the looper's lock.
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
	// handled, and nothing more is accepted. From another thread (which should not
	// hold the lock; levels it holds are released): asks the looper to quit ahead
	// of its queue and waits until its thread has ended. The object is not deleted:
	// the application deletes its windows, the owner of a plain looper deletes it.
	virtual void Quit();
	// Asked on B_QUIT_REQUESTED; true lets the looper quit. The default agrees.
	virtual bool QuitRequested();
	// Hands one message to its target (the looper itself when null). The default
	// turns B_QUIT_REQUESTED into QuitRequested() and Quit().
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
	// The message being handled, valid during DispatchMessage.
	BMessage* CurrentMessage() const { return fCurrentMessage; }

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);

	// Kit-internal: the queue, which outlives the looper object, so that posts to
	// a looper that is gone fail cleanly.
	const std::shared_ptr<BPrivate::LooperPort>& Port() const { return fPort; }

protected:
	// For BApplication, which runs its loop on the calling thread: handles one
	// queued message if there is one; false when the queue was empty.
	bool HandleNextMessage();
	bool IsQuitting() const { return fQuitting; }
	// True on the looper's own thread.
	bool IsLooperThread() const;

private:
	friend class BApplication;

	void Loop();
	// Handles one queued message under the lock; false when the loop ends.
	bool HandleQueued(BPrivate::QueuedMessage& queued);
	void JoinThread();

	std::shared_ptr<BPrivate::LooperPort> fPort;
	std::thread fThread;
	thread_id fThreadId = -1;
	BMessage* fCurrentMessage = nullptr;
	bool fQuitting = false;
	bool fDestroying = false;
	std::atomic<bool> fLoopEnded{false};
};
