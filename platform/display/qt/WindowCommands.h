// Inside the display, main thread only: the commands that change a window on
// screen, applied to its WindowWidget.
#pragma once

#include "Display.h"

namespace display {

class WidgetRegistry;

void Apply(WidgetRegistry& registry, const CreateWindow& command);
void Apply(WidgetRegistry& registry, const ShowWindow& command);
void Apply(WidgetRegistry& registry, const DestroyWindow& command);
void Apply(WidgetRegistry& registry, const SetWindowTitle& command);
void Apply(WidgetRegistry& registry, const SetWindowFrame& command);
void Apply(WidgetRegistry& registry, const SetSizeLimits& command);
void Apply(WidgetRegistry& registry, const SetWorkspaces& command);
void Apply(WidgetRegistry& registry, const ActivateWindow& command);
void Apply(WidgetRegistry& registry, const SetDefaultView& command);

}
