// A looper that records every message it is handed, for tests: what it saw, in
// order, and whether it held its own lock while handling it.
#pragma once

#include <Looper.h>

#include <functional>
#include <mutex>
#include <vector>

struct Seen {
	uint32 what;
	int32 source;
	int32 sequence;
	bool locked;
};

class Recorder : public BLooper {
public:
	Recorder() : BLooper("recorder") {}
	~Recorder() override { Quit(); }

	void MessageReceived(BMessage* message) override
	{
		if (onMessage)
			onMessage(message);
		std::lock_guard lock(fMutex);
		fSeen.push_back(Seen{message->what, message->FindInt32("source"),
			message->FindInt32("sequence"), IsLocked()});
	}

	// A condition for Eventually: at least `count` messages were handled.
	std::function<bool()> HasSeen(std::size_t count)
	{
		return [this, count] { return SeenSoFar().size() >= count; };
	}

	std::vector<Seen> SeenSoFar()
	{
		std::lock_guard lock(fMutex);
		return fSeen;
	}

	std::function<void(BMessage*)> onMessage;

private:
	std::mutex fMutex;
	std::vector<Seen> fSeen;
};
