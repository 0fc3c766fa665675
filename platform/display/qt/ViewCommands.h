// Inside the display, main thread only: the commands every view takes, whatever
// its widget: frame, colours, font size, visibility, focus, its accessible texts,
// a repaint, its removal.
// This header includes Qt; only files of display/ include it.
#pragma once

#include "Display.h"

namespace display {

class WidgetRegistry;

void Apply(WidgetRegistry& registry, const RemoveView& command);
void Apply(WidgetRegistry& registry, const SetViewFrame& command);
void Apply(WidgetRegistry& registry, const SetViewColors& command);
void Apply(WidgetRegistry& registry, const SetViewFontSize& command);
void Apply(WidgetRegistry& registry, const InvalidateView& command);
void Apply(WidgetRegistry& registry, const ShowView& command);
void Apply(WidgetRegistry& registry, const FocusView& command);
void Apply(WidgetRegistry& registry, const SetViewAccessibleText& command);

}
