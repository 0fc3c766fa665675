/*
 * Forwards every event loop call to the display installed at that moment. The display is looked up
 * anew each time and not kept, so the loop object can be obtained before a display is installed.
 */
#include "DisplayLoop.h"

#include <Display.h>

#include "ProgramIcon.h"

namespace BPrivate {

namespace {

class Joined final : public EventLoop {
public:
	status_t Open(const char* instanceName, const char* appId) override
	{
		display::Display* screen = display::Installed();
		return screen != nullptr ? screen->Open(instanceName, appId, ProgramIcon()) : B_ERROR;
	}

	bool IsOpen() const override
	{
		display::Display* screen = display::Installed();
		return screen != nullptr && screen->IsOpen();
	}

	// Without a display this returns at once and handleOne is never called.
	void Run(const std::function<bool()>& handleOne) override
	{
		if (display::Display* screen = display::Installed())
			screen->Run(handleOne);
	}

	void Stop() override
	{
		if (display::Display* screen = display::Installed())
			screen->Stop();
	}

	void Close() override
	{
		if (display::Display* screen = display::Installed())
			screen->Close();
	}

	void Wake() override
	{
		if (display::Display* screen = display::Installed())
			screen->Wake();
	}

	// Without a display onReadable is dropped, and the caller gets no sign of it.
	void Watch(int fd, std::function<void()> onReadable) override
	{
		if (display::Display* screen = display::Installed())
			screen->Watch(fd, std::move(onReadable));
	}

	void Unwatch(int fd) override
	{
		if (display::Display* screen = display::Installed())
			screen->Unwatch(fd);
	}

	void ActivateFirstShownWindow(const std::string& activationToken,
		const std::string& startupId) override
	{
		if (display::Display* screen = display::Installed())
			screen->ActivateFirstShownWindow(activationToken, startupId);
	}
};

}

EventLoop& DisplayLoop()
{
	// Built on the first call and shared by all callers; Joined adds no state of its own.
	static Joined loop;
	return loop;
}

}
