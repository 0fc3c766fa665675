// The display: the one part of the platform that talks to Qt, and only from the
// main thread. Nothing here exposes a Qt type.
//
// How a window or a control reaches the screen
// --------------------------------------------
// Window and view state lives in the interface kit's objects and changes under
// the window's lock, on whatever thread. Every change that must show is sent here
// as a Command: a small object carrying values and ids (never pointers into window
// state; pixels travel as shared, reference-counted buffers). Post() puts it into
// one FIFO, from any thread, and wakes the main thread; there, inside
// BApplication::Run, the commands are applied in order by Command::Apply(Screen&),
// which is the only code that touches widgets. Input goes the other way: widgets
// turn clicks, typing, drops, resizes and close boxes into BMessages posted to the
// window's queue, in the order Qt delivered them; a message meant for one view
// carries its id in the int32 field kViewField, and BWindow hands it to that
// view's MessageReceived.
//
// Adding a control (see BStringView: StringView.h/.cpp in interface/,
// StringViewCommands.h and StringViewWidget.cpp here):
//  1. interface/: the control class derives from BView (or a control base), keeps
//     its state, overrides CreateCommand() to return its own CreateView subclass
//     (filled with FillSpec() plus its state), and sends a command from each setter
//     with SendCommand(). Input it needs comes to its MessageReceived.
//  2. display/: a Qt-free header declaring those commands (fields only, Apply
//     declared), and a .cpp with the Qt widget and the Apply bodies. A create
//     command builds the widget and hands it to Screen::AddView(desc, widget),
//     which places it, colours it and registers it under the view's id; a setter
//     finds it with Screen::Widget(id) (null once gone: then do nothing).
//  3. Input: the widget calls Screen::PostToWindow(desc.window, message) with
//     kViewField set when the view itself must see it (text edits, clicks that
//     change its value), and the control's own message without it when the
//     control is invoked.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class PixelBuffer;

namespace display {

class InputSink;
class Screen;

// A change to what is on screen; applied on the main thread, in posting order.
class Command {
public:
	virtual ~Command();
	virtual void Apply(Screen& screen) = 0;
};

// What draws the windows. One implementation (display/qt) installs itself at
// start-up when it is linked in; the interface kit hands it the commands and joins
// its loop to the application's (BApplication::Run runs it).
class Display {
public:
	// Any thread: queue a command; it is applied on the main thread, in order.
	virtual void Post(std::unique_ptr<Command> command) = 0;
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
	// workspace, if it is still on screen.
	virtual void ActivateFirstShownWindow() = 0;

protected:
	~Display() = default;
};

// Start-up: the display makes itself the one the kits use.
void Install(Display* display);
// The installed display, or null.
Display* Installed();
// Any thread: queue a command for the installed display; dropped without one.
void Post(std::unique_ptr<Command> command);

// What every view shares, as the create commands carry it.
struct ViewSpec {
	uint32 window = 0;
	uint32 id = 0;
	uint32 parent = 0; // 0: the window's content area
	BRect frame;
	uint32 resizingMode = 0;
	uint32 flags = 0;
	std::string name;
	rgb_color viewColor{255, 255, 255, 255};
	bool hasViewColor = false;
	rgb_color highColor{0, 0, 0, 255};
	rgb_color lowColor{255, 255, 255, 255};
	float fontSize = 12;
	bool hidden = false;
	std::shared_ptr<const PixelBuffer> bitmap;
	// Tiled over the view, else drawn once at its own size from the top-left corner.
	bool tileBitmap = false;
};

struct WindowSpec {
	uint32 id = 0;
	BRect frame;
	std::string title;
	// A border and no title bar.
	bool bordered = false;
	bool closable = true;
	bool minimizable = true;
	bool zoomable = true;
	bool resizable = true;
	float minWidth = 0, maxWidth = 32768, minHeight = 0, maxHeight = 32768;
	// Where the window's input goes.
	std::shared_ptr<InputSink> input;
};

// Windows.
struct CreateWindow : Command {
	explicit CreateWindow(WindowSpec desc) : desc(std::move(desc)) {}
	void Apply(Screen& screen) override;
	WindowSpec desc;
};

struct ShowWindow : Command {
	ShowWindow(uint32 window, bool show) : window(window), show(show) {}
	void Apply(Screen& screen) override;
	uint32 window;
	bool show;
};

struct DestroyWindow : Command {
	explicit DestroyWindow(uint32 window) : window(window) {}
	void Apply(Screen& screen) override;
	uint32 window;
};

struct SetWindowTitle : Command {
	SetWindowTitle(uint32 window, std::string title) : window(window), title(std::move(title)) {}
	void Apply(Screen& screen) override;
	uint32 window;
	std::string title;
};

// The content area's frame in screen coordinates.
struct SetWindowFrame : Command {
	SetWindowFrame(uint32 window, BRect frame) : window(window), frame(frame) {}
	void Apply(Screen& screen) override;
	uint32 window;
	BRect frame;
};

struct SetSizeLimits : Command {
	SetSizeLimits(uint32 window, float minWidth, float maxWidth, float minHeight, float maxHeight)
		: window(window), minWidth(minWidth), maxWidth(maxWidth), minHeight(minHeight),
		  maxHeight(maxHeight) {}
	void Apply(Screen& screen) override;
	uint32 window;
	float minWidth, maxWidth, minHeight, maxHeight;
};

struct SetWorkspaces : Command {
	SetWorkspaces(uint32 window, uint32 workspaces) : window(window), workspaces(workspaces) {}
	void Apply(Screen& screen) override;
	uint32 window;
	uint32 workspaces;
};

struct ActivateWindow : Command {
	explicit ActivateWindow(uint32 window) : window(window) {}
	void Apply(Screen& screen) override;
	uint32 window;
};

// Enter triggers this view (a button) in the window; 0 for none.
struct SetDefaultView : Command {
	SetDefaultView(uint32 window, uint32 view) : window(window), view(view) {}
	void Apply(Screen& screen) override;
	uint32 window;
	uint32 view;
};

// Views.
// A plain view: its view colour, and its background bitmap if it has one.
struct CreateView : Command {
	explicit CreateView(ViewSpec desc) : desc(std::move(desc)) {}
	void Apply(Screen& screen) override;
	ViewSpec desc;
};

struct RemoveView : Command {
	explicit RemoveView(uint32 view) : view(view) {}
	void Apply(Screen& screen) override;
	uint32 view;
};

// In the parent's coordinates.
struct SetViewFrame : Command {
	SetViewFrame(uint32 view, BRect frame) : view(view), frame(frame) {}
	void Apply(Screen& screen) override;
	uint32 view;
	BRect frame;
};

struct SetViewColors : Command {
	SetViewColors(uint32 view, rgb_color viewColor, bool hasViewColor, rgb_color high,
		rgb_color low)
		: view(view), viewColor(viewColor), hasViewColor(hasViewColor), high(high), low(low) {}
	void Apply(Screen& screen) override;
	uint32 view;
	rgb_color viewColor;
	bool hasViewColor;
	rgb_color high;
	rgb_color low;
};

struct SetViewFontSize : Command {
	SetViewFontSize(uint32 view, float size) : view(view), size(size) {}
	void Apply(Screen& screen) override;
	uint32 view;
	float size;
};

// Null pixels remove the picture.
struct SetViewBitmap : Command {
	SetViewBitmap(uint32 view, std::shared_ptr<const PixelBuffer> pixels, bool tiled)
		: view(view), pixels(std::move(pixels)), tiled(tiled) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::shared_ptr<const PixelBuffer> pixels;
	bool tiled;
};

struct InvalidateView : Command {
	explicit InvalidateView(uint32 view) : view(view) {}
	void Apply(Screen& screen) override;
	uint32 view;
};

struct ShowView : Command {
	ShowView(uint32 view, bool show) : view(view), show(show) {}
	void Apply(Screen& screen) override;
	uint32 view;
	bool show;
};

struct FocusView : Command {
	explicit FocusView(uint32 view) : view(view) {}
	void Apply(Screen& screen) override;
	uint32 view;
};

}
