// Inside the test input, main thread only: our key names and modifiers in Qt's terms.
// This header includes Qt; only the display's test input includes it.
#pragma once

#include <Qt>

#include "TestInput.h"

namespace display::testing {

Qt::Key QtKey(Key key);
Qt::KeyboardModifiers QtModifiers(uint32 modifiers);

}	// namespace display::testing
