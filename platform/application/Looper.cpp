#include "Looper.h"

#include <atomic>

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
	fLooper = this;
	BPrivate::RegisterLooper(this, fPort);
}

BLooper::~BLooper()
{
	if (fThread.joinable()) {
		if (fThread.get_id() == std::this_thread::get_id()) {
			fThread.detach();
		} else {
			// Ends the loop without calling anything of the (already destroyed)
			// subclass.
			fDestroying = true;
			fPort->PostQuitAhead();
			JoinThread();
		}
	}
	BPrivate::UnregisterLooper(this);
	fPort->Close();
	fPort->MarkGone();
}

thread_id BLooper::Run()
{
	if (fThread.joinable() || fQuitting)
		return B_ERROR;
	fThreadId = gNextLooperThread++;
	try {
		fThread = std::thread(&BLooper::Loop, this);
	} catch (const std::system_error&) {
		fThreadId = -1;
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
	tLooperOfThread = this;
	for (;;) {
		BPrivate::QueuedMessage next = fPort->Next();
		if (!HandleQueued(next))
			break;
	}
	fLoopEnded.store(true);
	if (be_app != nullptr && be_app != this)
		be_app->PostMessage(BPrivate::kLooperEnded);
}

bool BLooper::HandleQueued(BPrivate::QueuedMessage& queued)
{
	if (!fPort->Lock())
		return false;
	fCurrentMessage = &queued.message;
	if (queued.internalQuit) {
		if (fDestroying)
			fQuitting = true;
		else
			Quit();
	} else {
		DispatchMessage(&queued.message, queued.target != nullptr ? queued.target : this);
	}
	fCurrentMessage = nullptr;
	const bool end = fQuitting;
	if (end) {
		fPort->Close();
		fPort->MarkGone();
	}
	fPort->Unlock();
	return !end;
}

bool BLooper::HandleNextMessage()
{
	BPrivate::QueuedMessage next;
	if (!fPort->TryNext(&next))
		return false;
	HandleQueued(next);
	return true;
}

void BLooper::Quit()
{
	const bool ownThread = IsLooperThread();
	if (ownThread || !fThread.joinable()) {
		fQuitting = true;
		fPort->Close();
		if (!ownThread) {
			// No thread ever ran: the looper is gone at once.
			fPort->Lock();
			fPort->MarkGone();
			fPort->Unlock();
		}
		return;
	}
	while (fPort->IsLocked())
		fPort->Unlock();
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
	// Found by address, so that a post to a looper that is gone fails cleanly.
	std::shared_ptr<BPrivate::LooperPort> port = BPrivate::FindPort(this);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	return BPrivate::RunAsPausePoint([&] { return port->Post(BMessage(*message), target); });
}

bool BLooper::Lock()
{
	std::shared_ptr<BPrivate::LooperPort> port = BPrivate::FindPort(this);
	return port != nullptr && port->Lock();
}

void BLooper::Unlock()
{
	if (std::shared_ptr<BPrivate::LooperPort> port = BPrivate::FindPort(this))
		port->Unlock();
}

bool BLooper::IsLocked() const
{
	std::shared_ptr<BPrivate::LooperPort> port = BPrivate::FindPort(this);
	return port != nullptr && port->IsLocked();
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler != nullptr)
		handler->fLooper = this;
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler->fLooper != this || handler == this)
		return false;
	handler->fLooper = nullptr;
	return true;
}
