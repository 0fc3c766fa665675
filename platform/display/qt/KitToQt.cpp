#include "KitToQt.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "ColourScheme.h"

namespace display {

QRect QtRect(BRect frame)
{
	return QRect(int(frame.left), int(frame.top), frame.PixelWidth(), frame.PixelHeight());
}

QColor QtColor(rgb_color color)
{
	return QColor(color.red, color.green, color.blue, color.alpha);
}

int FontPixelSize(float size)
{
	return std::max(1, int(std::lround(size)));
}

namespace {

constexpr char kViewColorProperty[] = "vexomatViewColor";
constexpr char kHighColorProperty[] = "vexomatHighColor";

uint Packed(rgb_color color)
{
	return uint(color.red) << 24 | uint(color.green) << 16 | uint(color.blue) << 8 | color.alpha;
}

rgb_color Unpacked(uint packed)
{
	return make_color(uint8(packed >> 24), uint8(packed >> 16), uint8(packed >> 8), uint8(packed));
}

}

void ApplyColors(QWidget* widget, rgb_color viewColor, bool hasViewColor, rgb_color high)
{
	widget->setProperty(kViewColorProperty, hasViewColor ? QVariant(Packed(viewColor)) : QVariant());
	widget->setProperty(kHighColorProperty, Packed(high));
	widget->setAutoFillBackground(hasViewColor);
	PaintIn(widget, ColourScheme::Current());
}

void PaintIn(QWidget* widget, const ColourScheme& scheme)
{
	const QVariant ground = widget->property(kViewColorProperty);
	const QVariant high = widget->property(kHighColorProperty);
	if (!high.isValid())
		return;
	const bool hasViewColor = ground.isValid();
	const rgb_color viewColor = hasViewColor ? Unpacked(ground.toUInt()) : rgb_color{};
	const rgb_color highColor = Unpacked(high.toUInt());
	QPalette palette = widget->palette();
	if (hasViewColor)
		palette.setColor(QPalette::Window, scheme.Ground(viewColor, true));
	palette.setColor(QPalette::WindowText,
		scheme.Ink(highColor, viewColor, hasViewColor, QPalette::WindowText));
	palette.setColor(QPalette::Text, scheme.Ink(highColor, viewColor, hasViewColor, QPalette::Text));
	widget->setPalette(palette);
}

}
