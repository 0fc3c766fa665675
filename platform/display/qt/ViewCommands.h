// Inside the display, main thread only: the commands every view takes, whatever
// its widget: frame, colours, font size, visibility, focus, its accessible texts,
// a repaint, its removal.
// This header includes Qt; only files of display/ include it.
#pragma once

#include "Display.h"

namespace display {

class Screen;

void Apply(Screen& screen, const RemoveView& command);
void Apply(Screen& screen, const SetViewFrame& command);
void Apply(Screen& screen, const SetViewColors& command);
void Apply(Screen& screen, const SetViewFontSize& command);
void Apply(Screen& screen, const InvalidateView& command);
void Apply(Screen& screen, const ShowView& command);
void Apply(Screen& screen, const FocusView& command);
void Apply(Screen& screen, const SetViewAccessibleText& command);

}
