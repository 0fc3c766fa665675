/*
 * Converts the kits' values to Qt's and writes view colours into widgets' palettes.
 */
#include "KitToQt.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace display {

QRect QtRect(BRect frame)
{
	return QRect(int(frame.left), int(frame.top), frame.PixelWidth(), frame.PixelHeight());
}

QColor QtColor(rgb_color color)
{
	return QColor(color.red, color.green, color.blue, color.alpha);
}

// Rounds to the nearest pixel, halves upwards: 12.5 gives 13, and 0.3 is raised to 1.
int FontPixelSize(float size)
{
	return std::max(1, int(std::lround(size)));
}

void ApplyViewColor(QWidget* widget, rgb_color color, bool hasViewColor)
{
	if (!hasViewColor) {
		widget->setAutoFillBackground(false);
		return;
	}
	// Changed in a copy and set back, so the palette's other roles stay as they were.
	QPalette palette = widget->palette();
	palette.setColor(QPalette::Window, QtColor(color));
	widget->setPalette(palette);
	widget->setAutoFillBackground(true);
}

void ApplyHighColor(QWidget* widget, rgb_color color)
{
	QPalette palette = widget->palette();
	palette.setColor(QPalette::WindowText, QtColor(color));
	palette.setColor(QPalette::Text, QtColor(color));
	widget->setPalette(palette);
}

}
