// Kit-internal: the icon every window of the program shows, from the executable's
// own large and mini icons ('ICON' and 'MICN' 101, one palette index per pixel),
// the same on every machine whatever icon theme is installed.
#pragma once

#include <memory>
#include <vector>

#include <PixelBuffer.h>

namespace BPrivate {

// The 32 x 32 and 16 x 16 pictures as B_RGBA32 pixels; a picture whose resource
// is missing or has the wrong size is left out.
std::vector<std::shared_ptr<const PixelBuffer>> ProgramIcon();

}
