// BHandler: an object that messages are handed to.
// The program only derives from it through BLooper, BWindow and BView and
// overrides MessageReceived; a handler belongs to at most one looper.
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

private:
	friend class BLooper;

	BLooper* fLooper = nullptr;
	BString fName;
	bool fHasName = false;
};
