/*
 * Turns a target into two tokens and looks the looper's port up again on every call, so that no
 * call here touches the looper or handler object after construction. The shared pointer keeps the
 * port alive for the length of a call.
 */
#include "Messenger.h"

#include <Looper.h>
#include <KernelPrivate.h>

#include "LooperPort.h"

BMessenger::BMessenger(const BHandler* target)
{
	if (target == nullptr || target->Looper() == nullptr)
		return;
	fLooper = target->Looper()->Token();
	// A handler token of 0 addresses the looper itself. Without a looper, both tokens stay 0.
	fHandler = target == target->Looper() ? 0 : target->Token();
}

bool BMessenger::IsValid() const
{
	const std::shared_ptr<BPrivate::LooperPort> port = BPrivate::FindPort(fLooper);
	return port != nullptr && !port->IsGone();
}

bool BMessenger::LockTarget() const
{
	const std::shared_ptr<BPrivate::LooperPort> port = BPrivate::FindPort(fLooper);
	return port != nullptr && port->Lock();
}

void BMessenger::UnlockTarget() const
{
	if (const std::shared_ptr<BPrivate::LooperPort> port = BPrivate::FindPort(fLooper))
		port->Unlock();
}

status_t BMessenger::SendMessage(BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const std::shared_ptr<BPrivate::LooperPort> port = BPrivate::FindPort(fLooper);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	return BPrivate::RunAsPausePoint(
		[&] { return port->Post(BMessage(*message), fHandler); });
}

status_t BMessenger::SendMessage(uint32 what) const
{
	BMessage message(what);
	return SendMessage(&message);
}
