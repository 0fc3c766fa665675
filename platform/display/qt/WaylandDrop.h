// Inside the display, main thread only. Wayland only: other programs' drops, of
// which exactly one type is read, the best text type offered, and received off
// the main thread so that a slow, large or stuck source never stalls the display.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QPointF>

#include <SupportDefs.h>

namespace display {

// Another program's drop on `window`, taken over while Qt delivers it. True when
// its text will come to the window as the drop message, received off the main
// thread; false when Qt's data of the drop is to be used.
bool WaylandReceiveDrop(uint32 window, QPointF where);
// Starts following drags on the connection Qt has made; once the application exists.
void WaylandWatchDrops();
// Ends every drop still being received; their messages are not posted.
void WaylandEndDrops();

}
