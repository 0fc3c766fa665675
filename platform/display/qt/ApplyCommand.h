// Inside the display, main thread only: how a command reaches the screen.
// This header includes Qt; only files of display/ include it.
#pragma once

#include "Display.h"

namespace display {

class WidgetRegistry;

// Window commands go to the window's widget, view commands to the view's (the one
// that creates it, the ones every view takes, or the widget itself when it Takes
// them), alerts to the alert's dialog; nothing happens once the window or view is
// gone. A view command that reaches a widget that does not take it is reported on
// standard error, and stops a debug build.
void ApplyCommand(WidgetRegistry& registry, const Command& command);

}
