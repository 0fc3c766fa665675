// Which of the program's windows a dialog of another program belongs to: the one
// the person last brought to the front, named the way the desktop portal takes a
// parent window ("x11:1a00005"). The display notes it as windows are activated;
// the mail kit hands it over with a message the person's mail program is to open.
// An alert is not a parent of its own: the window behind it stays noted.
#pragma once

#include <string>

// Empty when no window has been activated, or it cannot be named (Wayland needs
// an exported handle, which the display does not make).
std::string ParentWindowHandle();
void SetParentWindowHandle(std::string handle);
