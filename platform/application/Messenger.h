// BMessenger: a handle on a looper, or on a handler of one, that stays safe to use
// after its target is gone. It names the target by token, never by address: once
// the looper has quit or been deleted, LockTarget() is false and SendMessage()
// fails, even when a new looper now lives at the old address.
// The kits keep one where a looper may be deleted under them; the program itself
// talks to its windows directly.
#pragma once

#include <SupportDefs.h>

class BHandler;
class BMessage;

class BMessenger {
public:
	BMessenger() = default;
	// A looper, or a handler that belongs to one.
	explicit BMessenger(const BHandler* target);

	// True while the target's looper has not quit.
	bool IsValid() const;
	// Takes the looper's lock as BLooper::Lock() does; false once it is gone.
	bool LockTarget() const;
	// Releases one level taken with LockTarget().
	void UnlockTarget() const;
	// Posts a copy of the message to the target, as BLooper::PostMessage does;
	// B_BAD_PORT_ID once the looper is gone.
	status_t SendMessage(BMessage* message) const;
	status_t SendMessage(uint32 what) const;

private:
	int64 fLooper = 0;
	int64 fHandler = 0;
};
