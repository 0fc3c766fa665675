// BHandler: an object that messages are handed to.
// The program only derives from it through BLooper, BWindow and BView and
// overrides MessageReceived; a handler belongs to at most one looper.
// Every handler gets a token at construction that no other handler ever gets
// again; messages queued for a handler and messengers name it by that token, so a
// handler that is gone is never confused with one that took its address.
#pragma once

#include <String.h>
#include <SupportDefs.h>

class BLooper;
class BMessage;

class BHandler {
public:
	explicit BHandler(const char* name = nullptr);
	virtual ~BHandler();
	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

	// The default does nothing with the message.
	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const { return fLooper; }
	const char* Name() const { return fHasName ? fName.String() : nullptr; }
	void SetName(const char* name);

	// Kit-internal: this handler's token (never 0, never reused).
	int64 Token() const { return fToken; }

protected:
	// The looper a handler (a view in a window) belongs to from now on, or null.
	void SetLooper(BLooper* looper) { fLooper = looper; }

private:
	BLooper* fLooper = nullptr;
	const int64 fToken;
	BString fName;
	bool fHasName = false;
};
