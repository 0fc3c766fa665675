// Workspaces through EWMH on X11 (_NET_CURRENT_DESKTOP, _NET_WM_DESKTOP), and
// titles that are truly empty; on any other platform these do nothing.
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "X11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace display {

namespace {

::Display* X11Connection()
{
	// Null without an application object or on another platform, which turns the callers into
	// no-ops.
	auto* x11 = qApp != nullptr
		? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
	return x11 != nullptr ? x11->display() : nullptr;
}

bool CurrentDesktop(::Display* display, long* desktop)
{
	const Atom current = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(display, DefaultRootWindow(display), current, 0, 1, False,
			XA_CARDINAL, &type, &format, &count, &after, &data) != Success)
		return false;
	// A missing property, or one of another type, still returns Success, so type and count tell
	// whether there is a value. Xlib hands out items of format 32 as longs, even where a long has
	// 64 bits.
	const bool found = data != nullptr && type == XA_CARDINAL && format == 32 && count == 1;
	if (found)
		*desktop = *reinterpret_cast<long*>(data);
	if (data != nullptr)
		XFree(data);
	return found;
}

}

void X11SetWorkspaces(QWidget* window, uint32 workspaces)
{
	::Display* display = X11Connection();
	if (display == nullptr)
		return;
	long desktop = 0;
	if (workspaces == 0xffffffffu) {
		desktop = 0xffffffffL;
	} else if (workspaces == 0) {
		// If the current desktop cannot be read, the window stays where it is.
		if (!CurrentDesktop(display, &desktop))
			return;
	} else {
		// The lowest set bit picks the desktop: 0x0c is shifted twice and gives desktop 2, and its
		// bit 3 is ignored. The value is not 0 here, so the loop ends.
		while (!(workspaces & 1)) {
			workspaces >>= 1;
			++desktop;
		}
	}
	// winId() creates the native window if there is none yet.
	const Window id = Window(window->winId());
	const Atom wmDesktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
	// The property is what a window manager reads when the window is mapped; the
	// message moves a window that is on screen already.
	XChangeProperty(display, id, wmDesktop, XA_CARDINAL, 32, PropModeReplace,
		reinterpret_cast<unsigned char*>(&desktop), 1);
	XEvent event{};
	event.xclient.type = ClientMessage;
	event.xclient.window = id;
	event.xclient.message_type = wmDesktop;
	event.xclient.format = 32;
	event.xclient.data.l[0] = desktop;
	// Source indication 1: the request comes from an ordinary application.
	event.xclient.data.l[1] = 1;
	XSendEvent(display, DefaultRootWindow(display), False,
		SubstructureRedirectMask | SubstructureNotifyMask, &event);
	XFlush(display);
}

// A launcher shows its feedback until the program says the launch is complete: a
// "remove" message on the root window, NUL-terminated text sent in pieces of 20
// bytes, the first of type _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO.
void X11EndLaunchFeedback(QWidget* window, const std::string& startupId)
{
	::Display* display = X11Connection();
	if (display == nullptr || startupId.empty())
		return;
	std::string message = "remove: ID=\"";
	for (const char c : startupId) {
		if (c == '"' || c == '\\')
			message += '\\';
		message += c;
	}
	message += '"';
	message += '\0';
	const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
	const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
	for (std::size_t at = 0; at < message.size(); at += 20) {
		XEvent event{};
		event.xclient.type = ClientMessage;
		event.xclient.window = Window(window->winId());
		event.xclient.message_type = at == 0 ? begin : more;
		event.xclient.format = 8;
		message.copy(event.xclient.data.b, 20, at);
		XSendEvent(display, DefaultRootWindow(display), False, PropertyChangeMask, &event);
	}
	XFlush(display);
}

void X11ClearTitle(QWidget* window)
{
	::Display* display = X11Connection();
	if (display == nullptr)
		return;
	const Window id = Window(window->winId());
	static const unsigned char kNothing[1] = {0};
	// Length 0 leaves the properties present but empty; kNothing only supplies a valid pointer.
	XChangeProperty(display, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace, kNothing, 0);
	XChangeProperty(display, id, XInternAtom(display, "_NET_WM_NAME", False),
		XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace, kNothing, 0);
	XFlush(display);
}

}
