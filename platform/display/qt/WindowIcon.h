// Inside the display: the icon every window of the program shows in its title bar
// and task switcher. Includes Qt; only files of display/ include it.
#pragma once

#include <QIcon>

namespace display {

// The executable's own large and mini icons ('ICON' and 'MICN' 101), the same
// on every machine whatever icon theme is installed; a null icon without them.
QIcon ProgramIcon();

}
