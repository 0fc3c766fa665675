// Inside the display, main thread only. X11 only (no-ops elsewhere): move a window
// to a workspace (B_CURRENT_WORKSPACE: the one on screen); empty the window's title
// properties (Qt puts the application's name in place of an empty title); end the
// launch feedback of a start that was handed over to this instance.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QWidget>

#include <string>

#include <SupportDefs.h>

namespace display {

void X11SetWorkspaces(QWidget* window, uint32 workspaces);
void X11ClearTitle(QWidget* window);
// Tells the desktop that the launch with this startup id is complete (the window
// that came forward for it is `window`); nothing for an empty id.
void X11EndLaunchFeedback(QWidget* window, const std::string& startupId);

}
