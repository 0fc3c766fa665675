// Inside the display, main thread only: the kits' frames, colours and font sizes
// as Qt takes them.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QColor>
#include <QRect>

#include <GraphicsDefs.h>
#include <Rect.h>

class QWidget;

namespace display {

QRect QtRect(BRect frame);
QColor QtColor(rgb_color color);
// A font size of the kits as a pixel size, at least one pixel.
int FontPixelSize(float size);
// Background colour for widgets other than plain views.
void ApplyViewColor(QWidget* widget, rgb_color color, bool hasViewColor);
// Their text and marks: the view's high colour, never the desktop's.
void ApplyHighColor(QWidget* widget, rgb_color color);

}
