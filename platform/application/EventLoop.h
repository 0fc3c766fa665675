// Kit-internal: what the application kit needs from a display. BApplication::Run
// runs this loop on the main thread; posting to the application wakes it, and the
// loop then has the application handle its queued messages. A display installs
// its own loop at start-up (the interface kit joins the display's to this kit);
// a program without one (only loopers and messages) gets a plain loop over
// poll(2) that opens no display at all.
// Every call but Wake() is made on the main thread.
#pragma once

#include <functional>
#include <string>

#include <SupportDefs.h>

namespace BPrivate {

class EventLoop {
public:
	// B_OK, or an error (with nothing opened) when there is no display to open.
	// `instanceName` and `appId` name the program to the window system.
	virtual status_t Open(const char* instanceName, const char* appId) = 0;
	virtual bool IsOpen() const = 0;
	// Runs until Stop(). `handleOne` is called after every Wake(), repeatedly,
	// until it returns false (nothing left to handle).
	virtual void Run(const std::function<bool()>& handleOne) = 0;
	virtual void Stop() = 0;
	virtual void Close() = 0;
	// Any thread: have Run call its handler soon. Never blocks.
	virtual void Wake() = 0;
	// `onReadable` runs inside Run whenever fd can be read, until Unwatch(fd).
	virtual void Watch(int fd, std::function<void()> onReadable) = 0;
	virtual void Unwatch(int fd) = 0;
	// The program was started again: its first window shown comes to the front,
	// with the tokens the later start was launched with (either may be empty).
	virtual void ActivateFirstShownWindow(const std::string& activationToken,
		const std::string& startupId) = 0;

protected:
	~EventLoop() = default;
};

// At start-up, before the application object is made; null puts the plain loop
// back.
void InstallEventLoop(EventLoop* loop);
// The installed loop, or the plain one.
EventLoop& TheEventLoop();

}
