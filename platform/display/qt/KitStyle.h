// Inside the display: the style every widget is drawn with, on every desktop alike.
// It is Qt's Fusion in the kits' font and the colour scheme's colours (the kits'
// own where the person chose none), with the keyboard focus shown as a ring in the
// scheme's focus colour. The desktop's style, fonts and style sheet do not reach
// the windows, whose fixed layouts are made for this style and font.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QColor>
#include <QProxyStyle>

class QPainter;

namespace display {

class KitStyle : public QProxyStyle {
public:
	KitStyle();

	// Once the application object is made: the palette the desktop's theme gives
	// (the person's colours, if they chose any), read before the desktop's look is
	// turned away; then this style, the colour scheme's palette and the kits' font,
	// for every widget.
	static QPalette ThemePalette();
	static void Install();

	// The keyboard focus: a ring two pixels wide just inside `frame`, in a colour with
	// at least 3:1 against the grounds it is drawn over.
	static void PaintFocusRing(QPainter* painter, const QRect& frame);
	// A focus mark drawn over `behind`: `preferred` when it stands out from it by
	// 3:1 or more, else black or white, whichever stands out more.
	static QColor MarkOver(QColor preferred, QColor behind);

	void drawPrimitive(PrimitiveElement element, const QStyleOption* option,
		QPainter* painter, const QWidget* widget) const override;
	void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
		const QWidget* widget) const override;
	void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
		QPainter* painter, const QWidget* widget) const override;
};

}
