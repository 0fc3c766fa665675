// Inside the display: the icon every window of the program shows in its title bar
// and task switcher. Includes Qt; only files of display/ include it.
#pragma once

#include <QIcon>

#include <memory>
#include <vector>

class PixelBuffer;

namespace display {

// One pixmap per picture (B_RGBA32 pixels); a null icon without any.
QIcon IconOf(const std::vector<std::shared_ptr<const PixelBuffer>>& pictures);

}
