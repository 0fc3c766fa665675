// Inside the display, main thread only. X11 only: other programs' drops, whose
// data is received off the main thread so that a slow or stuck source never
// stalls the display.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QPointF>
#include <QtGui/qwindowdefs.h>

#include <SupportDefs.h>

namespace display {

// Another program's drop on `window` (its native window `native`), taken over
// while Qt delivers it. True when its data will come to the window as the drop
// message, received off the main thread; false when Qt's data of the drop is to
// be used.
bool X11ReceiveDrop(WId native, uint32 window, QPointF where);
// Starts watching the drag and drop messages Qt gets; once the application exists.
void X11WatchDrops();
// Ends every drop still being received; their messages are not posted.
void X11EndDrops();

}
