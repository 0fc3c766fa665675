// The display: what puts the windows on screen and reports what the user does
// there. This part is Qt-free; display/qt is the implementation, the only code that
// talks to Qt, and only from the main thread.
//
// How a window or a control reaches the screen
// --------------------------------------------
// Window and view state lives in the interface kit's objects and changes under
// the window's lock, on whatever thread. Every change that must show is sent here
// as a Command (DisplayCommands.h, one table of them all). Post() puts it into one
// FIFO, from any thread, and wakes the main thread; there, inside
// BApplication::Run, the commands are applied in order, by the only code that
// touches widgets. Input goes the other way (DisplayInput.h): widgets turn clicks,
// typing, drops, resizes and close boxes into input values posted to the window's
// sink, in the order Qt delivered them; the window turns them into messages on
// its queue, and one meant for a view reaches that view's MessageReceived.
//
// Adding a control (see BStringView: StringView.h/.cpp in interface/,
// qt/StringViewWidget.h/.cpp here):
//  1. interface/: the control class derives from BView (or a control base), keeps
//     its state, overrides CreateCommand() to return its own create command
//     (filled with FillSpec() plus its state), and sends a command from each setter
//     with SendCommand(). Input it needs comes to its MessageReceived.
//  2. protocol/: its commands in the table of DisplayCommands.h (fields only), and
//     its input, if it has its own, in DisplayInput.h (the interface kit's
//     WindowInput.cpp turns it into the view's message).
//  3. qt/: one pair of files with the Qt widget (StringViewWidget.h/.cpp). Its
//     create command has an Apply function, declared in the widget's header (which
//     ApplyCommand.cpp includes), that builds the widget and hands it to
//     WidgetRegistry::AddView(desc, widget); the widget takes its other commands itself
//     (Takes<Command>). Input: the widget calls WidgetRegistry::PostToWindow(desc.window,
//     input).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "DisplayCommands.h"

class PixelBuffer;

namespace display {

// What draws the windows. One implementation (display/qt) installs itself at
// start-up when it is linked in; the interface kit hands it the commands and joins
// its loop to the application's (BApplication::Run runs it).
class Display {
public:
	// Any thread: queue a command; it is applied on the main thread, in order.
	virtual void Post(Command command) = 0;
	// Any thread: have the main thread call Run's handler soon. Never blocks.
	virtual void Wake() = 0;

	// Main thread. Opens the screen without handing Qt any argument and without
	// processing any event: B_OK, or B_ERROR (with nothing opened) when there is
	// no display to open. `instanceName` and `appId` name the program to the
	// window system (WM_CLASS instance and class, desktop file id); every window
	// shows `icons` (B_RGBA32 pixels, one per size; none: no icon of its own).
	virtual status_t Open(const char* instanceName, const char* appId,
		const std::vector<std::shared_ptr<const PixelBuffer>>& icons) = 0;
	virtual bool IsOpen() const = 0;
	// Main thread: runs the event loop until Stop(). `handleOne` is called after
	// every Wake(), repeatedly, until it returns false (nothing left to handle);
	// queued commands are applied before and after each call.
	virtual void Run(const std::function<bool()>& handleOne) = 0;
	virtual void Stop() = 0;
	// Main thread: destroys every widget and closes the screen.
	virtual void Close() = 0;
	// Main thread: `onReadable` runs inside Run whenever fd can be read, until
	// Unwatch(fd).
	virtual void Watch(int fd, std::function<void()> onReadable) = 0;
	virtual void Unwatch(int fd) = 0;
	// Main thread: the first window ever shown comes to the front, on the current
	// workspace, if it is still on screen. The tokens are the launcher's: Wayland's
	// activation token, which lets the window take the focus, and X11's startup
	// id, whose launch feedback ends; either may be empty.
	virtual void ActivateFirstShownWindow(const std::string& activationToken,
		const std::string& startupId) = 0;

protected:
	~Display() = default;
};

// Start-up: the display makes itself the one the kits use.
void Install(Display* display);
// The installed display, or null.
Display* Installed();
// Any thread: queue a command for the installed display; dropped without one.
void Post(Command command);

}
