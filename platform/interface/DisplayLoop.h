// Kit-internal: the interface kit joins the installed display to the application
// kit. The application's loop is the display's (BApplication::Run runs it);
// without an installed display, opening fails as a missing display does.
#pragma once

#include <EventLoop.h>

namespace BPrivate {

EventLoop& DisplayLoop();

}
