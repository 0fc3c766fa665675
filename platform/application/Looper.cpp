/*
 * Runs a looper's queue on a thread of its own and settles how that thread ends. Loop() takes
 * messages from the port, and HandleQueued() dispatches each under the looper's lock, then decides
 * from the state whether to go on. The port is shared with the thread, so the loop can finish even
 * after a handler has deleted the looper. Quit() from another thread and the destructor both post
 * a quit ahead of the queue and join.
 */
#include "Looper.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <Application.h>
#include <KernelPrivate.h>

#include "AppPrivate.h"

#include "LooperPort.h"

namespace {

std::atomic<thread_id> gNextLooperThread{1'000'000};

thread_local BLooper* tLooperOfThread = nullptr;

}

BLooper::BLooper(const char* name)
	:
	BHandler(name),
	fPort(std::make_shared<BPrivate::LooperPort>())
{
	SetLooper(this);
	BPrivate::SetPort(Token(), fPort);
}

BLooper::~BLooper()
{
	if (fThread.joinable()) {
		if (fThread.get_id() == std::this_thread::get_id()) {
			// A handler deletes its own looper: the loop ends when it returns.
			fPort->MarkDeleted();
			fThread.detach();
		} else {
			// The subclass part is destroyed by now, so this state keeps HandleQueued() from
			// calling the virtual Quit(). The posted quit wakes a thread that waits on an empty
			// queue.
			fState.store(State::Destroying);
			fPort->PostQuitAhead();
			JoinThread();
		}
	}
	fPort->Close();
	fPort->MarkGone();
}

thread_id BLooper::Run()
{
	if (fState.load() != State::Created || fThread.joinable())
		return B_ERROR;
	// Id and state are set before the thread exists, as its first message may read them; a failed
	// start puts both back.
	fThreadId = gNextLooperThread++;
	fState.store(State::Running);
	try {
		fThread = std::thread(&BLooper::Loop, this);
	} catch (const std::system_error&) {
		fThreadId = -1;
		fState.store(State::Created);
		return B_NO_MORE_THREADS;
	}
	return fThreadId;
}

BLooper* BPrivate::LooperOfCallingThread()
{
	return tLooperOfThread;
}

void BLooper::Loop()
{
	// A handler may delete this looper; the port, held here, says so.
	const std::shared_ptr<BPrivate::LooperPort> port = fPort;
	tLooperOfThread = this;
	for (;;) {
		BPrivate::QueuedMessage next = port->Next();
		if (!HandleQueued(*port, next))
			break;
	}
	tLooperOfThread = nullptr;
	const bool deleted = port->IsDeleted();
	if (!deleted)
		fState.store(State::Ended);
	if (be_app != nullptr && be_app != this)
		be_app->PostMessage(BPrivate::kLooperEnded);
}

bool BLooper::HandleQueued(BPrivate::LooperPort& port, BPrivate::QueuedMessage& queued)
{
	if (!port.Lock())
		return false;
	if (queued.internalQuit) {
		if (fState.load() != State::Destroying)
			Quit();
	} else if (BHandler* target = TargetOf(queued.target)) {
		DispatchMessage(&queued.message, target);
	}
	// Once a handler has deleted the looper, only the port may be touched.
	bool end = port.IsDeleted();
	if (!end) {
		const State state = fState.load();
		end = state == State::Quitting || state == State::Destroying;
	}
	if (end) {
		// Both happen under the lock, so a thread waiting in Lock() finds the looper gone when its
		// turn comes.
		port.Close();
		port.MarkGone();
	}
	port.Unlock();
	return !end;
}

BHandler* BLooper::TargetOf(int64 token)
{
	if (token == 0 || token == Token())
		return this;
	BHandler* handler = BPrivate::FindHandler(token);
	return handler != nullptr && handler->Looper() == this ? handler : nullptr;
}

bool BLooper::HandleNextMessage()
{
	BPrivate::QueuedMessage next;
	if (!fPort->TryNext(&next))
		return false;
	HandleQueued(*fPort, next);
	return true;
}

void BLooper::Quit()
{
	const bool ownThread = IsLooperThread();
	if (ownThread || !fThread.joinable()) {
		fPort->Close();
		if (ownThread) {
			// Only Running becomes Quitting; a plain store could overwrite Destroying, set
			// meanwhile by a destructor on another thread.
			State running = State::Running;
			fState.compare_exchange_strong(running, State::Quitting);
		} else {
			// No thread ever ran: the looper is gone at once.
			fState.store(State::Ended);
			if (fPort->Lock()) {
				fPort->MarkGone();
				fPort->Unlock();
			}
		}
		return;
	}
	// The looper needs its lock to handle the quit, so joining while this thread holds it would
	// never end. Locks nest, so two levels take two Unlock() calls.
	if (const int32 levels = fPort->CountLocks(); levels > 0) {
		std::fprintf(stderr, "%s: BLooper::Quit called by another thread that holds the "
			"looper's lock; its %d level(s) are released\n", program_invocation_short_name,
			int(levels));
		while (fPort->IsLocked())
			fPort->Unlock();
	}
	fPort->PostQuitAhead();
	JoinThread();
}

bool BLooper::IsLooperThread() const
{
	return fThread.joinable() && fThread.get_id() == std::this_thread::get_id();
}

void BLooper::JoinThread()
{
	if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
		fThread.join();
}

bool BLooper::QuitRequested()
{
	return true;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* target)
{
	if (target == nullptr)
		target = this;
	if (target == this && message->what == B_QUIT_REQUESTED) {
		if (QuitRequested())
			Quit();
		return;
	}
	target->MessageReceived(message);
}

status_t BLooper::PostMessage(uint32 what)
{
	BMessage message(what);
	return PostMessage(&message, nullptr);
}

status_t BLooper::PostMessage(BMessage* message)
{
	return PostMessage(message, nullptr);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* target)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Token 0 stands for the looper itself, and TargetOf() maps it back.
	const int64 token = target != nullptr && target != this ? target->Token() : 0;
	return BPrivate::RunAsPausePoint([&] { return fPort->Post(BMessage(*message), token); });
}

bool BLooper::Lock()
{
	return fPort->Lock();
}

void BLooper::Unlock()
{
	fPort->Unlock();
}

bool BLooper::IsLocked() const
{
	return fPort->IsLocked();
}
