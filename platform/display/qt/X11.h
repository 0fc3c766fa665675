// Inside the display, main thread only. X11 only (no-ops elsewhere): move a window
// to a workspace (B_CURRENT_WORKSPACE: the one on screen); empty the window's title
// properties (Qt puts the application's name in place of an empty title).
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QWidget>

#include <SupportDefs.h>

namespace display {

void X11SetWorkspaces(QWidget* window, uint32 workspaces);
void X11ClearTitle(QWidget* window);

}
