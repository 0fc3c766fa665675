// Inside the display: the style every widget is drawn with, on every desktop alike.
// It is Qt's Fusion in the kits' colours and font, with the keyboard focus shown as
// a ring in the kits' navigation colour. It is not the desktop's look: a dark or
// high-contrast colour scheme, another style, font or style sheet chosen for the
// desktop does not reach the windows, which stay as the program designs them.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QColor>
#include <QProxyStyle>

class QPainter;

namespace display {

class KitStyle : public QProxyStyle {
public:
	KitStyle();

	// Before the application object is made: the desktop's colours, fonts and
	// style sheet are not taken.
	static void IgnoreDesktopLook();
	// Once it is made: this style, its palette and the kits' font, for every widget.
	static void Install();

	// The keyboard focus: a ring two pixels wide just inside `frame`. The colour has
	// at least 3:1 against the white and greys it is drawn over.
	static void PaintFocusRing(QPainter* painter, const QRect& frame);
	static QColor NavigationColor() { return QColor(0, 0, 229); }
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
