// A looper that records every message it is handed, for tests: what it saw, in
// order, and whether it held its own lock while handling it.
#pragma once

#include <Looper.h>

#include <chrono>
#include <condition_variable>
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
		fChanged.notify_all();
	}

	// Waits (generously) until at least `count` messages were handled.
	bool WaitFor(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30))
	{
		std::unique_lock lock(fMutex);
		return fChanged.wait_for(lock, limit, [&] { return fSeen.size() >= count; });
	}

	std::vector<Seen> SeenSoFar()
	{
		std::lock_guard lock(fMutex);
		return fSeen;
	}

	std::function<void(BMessage*)> onMessage;

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<Seen> fSeen;
};
