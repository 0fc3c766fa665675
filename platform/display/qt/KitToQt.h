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

class ColourScheme;

QRect QtRect(BRect frame);
QColor QtColor(rgb_color color);
// A font size of the kits as a pixel size, at least one pixel.
int FontPixelSize(float size);
// A widget other than a plain view in its view's colours, as the colour scheme
// shows them: its ground (none: it shows its parent's) and its text and marks.
// The kits' colours stay with the widget, for the next scheme.
void ApplyColors(QWidget* widget, rgb_color viewColor, bool hasViewColor, rgb_color high);
// A widget given its colours by ApplyColors, in `scheme`'s palette roles.
void PaintIn(QWidget* widget, const ColourScheme& scheme);

}
