// The plain loop: poll(2) over an eventfd that Wake() writes and the watched
// descriptors. It has no display to open, show or activate.
#include "EventLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace BPrivate {

namespace {

class PollLoop final : public EventLoop {
public:
	PollLoop() : fWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

	status_t Open(const char*, const char*) override
	{
		if (fWakeFd < 0)
			return B_ERROR;
		fOpen = true;
		fStopRequested = false;
		return B_OK;
	}

	bool IsOpen() const override { return fOpen; }

	void Run(const std::function<bool()>& handleOne) override
	{
		if (!fOpen)
			return;
		Drain(handleOne);
		while (!fStopRequested) {
			std::vector<pollfd> fds{{fWakeFd, POLLIN, 0}};
			for (const auto& [fd, callback] : fWatches)
				fds.push_back({fd, POLLIN, 0});
			if (poll(fds.data(), fds.size(), -1) < 0) {
				if (errno == EINTR)
					continue;
				break;
			}
			for (std::size_t i = 1; i < fds.size() && !fStopRequested; ++i) {
				if (fds[i].revents == 0)
					continue;
				// A callback may unwatch its own descriptor or another one.
				auto it = fWatches.find(fds[i].fd);
				if (it == fWatches.end())
					continue;
				const std::shared_ptr<std::function<void()>> callback = it->second;
				(*callback)();
			}
			if (fds[0].revents != 0) {
				uint64_t count;
				while (read(fWakeFd, &count, sizeof count) < 0 && errno == EINTR) {
				}
				// Cleared after the read, as the display's loop does: a wake-up
				// from now on writes anew or is handled by the Drain below.
				fWakePending.store(false);
			}
			Drain(handleOne);
		}
	}

	void Stop() override { fStopRequested = true; }

	void Close() override
	{
		fWatches.clear();
		fOpen = false;
	}

	void Wake() override
	{
		if (fWakePending.exchange(true))
			return;
		const uint64_t one = 1;
		while (write(fWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
		}
	}

	void Watch(int fd, std::function<void()> onReadable) override
	{
		fWatches[fd] = std::make_shared<std::function<void()>>(std::move(onReadable));
	}

	void Unwatch(int fd) override { fWatches.erase(fd); }

	void ActivateFirstShownWindow(const std::string&, const std::string&) override {}

private:
	void Drain(const std::function<bool()>& handleOne)
	{
		while (!fStopRequested && handleOne()) {
		}
	}

	const int fWakeFd;
	std::atomic<bool> fWakePending{false};
	// Main thread only.
	std::map<int, std::shared_ptr<std::function<void()>>> fWatches;
	bool fOpen = false;
	bool fStopRequested = false;
};

PollLoop& ThePollLoop()
{
	static PollLoop loop;
	return loop;
}

constinit std::atomic<EventLoop*> gInstalled{nullptr};

}

void InstallEventLoop(EventLoop* loop)
{
	gInstalled.store(loop);
}

EventLoop& TheEventLoop()
{
	EventLoop* loop = gInstalled.load();
	return loop != nullptr ? *loop : ThePollLoop();
}

}
