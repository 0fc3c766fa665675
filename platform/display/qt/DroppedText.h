// Inside the display: the text of another program's drop as the kits take it,
// UTF-8, whichever encoding the drop's source sent it in.
#pragma once

#include <string>
#include <string_view>

namespace display {

// Text a source sent as ISO 8859-1 (X11's STRING, text/plain without a charset).
std::string Latin1ToUtf8(std::string_view bytes);

}
