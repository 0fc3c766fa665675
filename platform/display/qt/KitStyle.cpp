#include "KitStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace display {

namespace {

// Fusion draws a control that has the focus in its own way (a pale tint, a blue
// outline that a default button wears anyway); without the focus it draws it as
// designed, and the ring goes on top.
template<class Option>
Option WithoutFocus(const QStyleOption* option)
{
	Option plain = *qstyleoption_cast<const Option*>(option);
	plain.state &= ~QStyle::State_HasFocus;
	return plain;
}

// The relative luminance of a colour, and the contrast of two, as WCAG measures them.
double Luminance(const QColor& colour)
{
	const auto channel = [](double value) {
		return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
	};
	return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
		+ 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& one, const QColor& other)
{
	const double a = Luminance(one) + 0.05;
	const double b = Luminance(other) + 0.05;
	return std::max(a, b) / std::min(a, b);
}

bool HasFocus(const QStyleOption* option)
{
	return (option->state & QStyle::State_HasFocus) != 0;
}

}

KitStyle::KitStyle()
	:
	QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void KitStyle::IgnoreDesktopLook()
{
	QGuiApplication::setDesktopSettingsAware(false);
}

void KitStyle::Install()
{
	auto* style = new KitStyle;
	QApplication::setStyle(style);
	QApplication::setPalette(style->standardPalette());
	// The font Qt gives a program where the desktop names none: the fixed frames
	// of the windows are laid out for it.
	QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

QColor KitStyle::MarkOver(QColor preferred, QColor behind)
{
	if (Contrast(preferred, behind) >= 3.0)
		return preferred;
	return Contrast(Qt::black, behind) >= Contrast(Qt::white, behind) ? QColor(Qt::black)
		: QColor(Qt::white);
}

void KitStyle::PaintFocusRing(QPainter* painter, const QRect& frame)
{
	constexpr int kWidth = 2;
	if (frame.width() <= 2 * kWidth || frame.height() <= 2 * kWidth)
		return;
	const QColor color = NavigationColor();
	painter->fillRect(QRect(frame.left(), frame.top(), frame.width(), kWidth), color);
	painter->fillRect(QRect(frame.left(), frame.bottom() - kWidth + 1, frame.width(), kWidth),
		color);
	const int side = frame.height() - 2 * kWidth;
	painter->fillRect(QRect(frame.left(), frame.top() + kWidth, kWidth, side), color);
	painter->fillRect(QRect(frame.right() - kWidth + 1, frame.top() + kWidth, kWidth, side),
		color);
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
	QPainter* painter, const QWidget* widget) const
{
	// The focus shows as the ring, drawn with the control.
	if (element == PE_FrameFocusRect)
		return;
	QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KitStyle::drawControl(ControlElement element, const QStyleOption* option,
	QPainter* painter, const QWidget* widget) const
{
	const bool button = element == CE_PushButton || element == CE_CheckBox
		|| element == CE_RadioButton;
	if (!button || !HasFocus(option)
			|| qstyleoption_cast<const QStyleOptionButton*>(option) == nullptr) {
		QProxyStyle::drawControl(element, option, painter, widget);
		return;
	}
	const QStyleOptionButton plain = WithoutFocus<QStyleOptionButton>(option);
	QProxyStyle::drawControl(element, &plain, painter, widget);
	// A push button's ring lies inside its outline, so that a default button keeps
	// its own; a check box's or radio button's goes round its label.
	QRect ring = option->rect.adjusted(2, 2, -2, -2);
	if (element != CE_PushButton) {
		const QRect label = subElementRect(element == CE_CheckBox ? SE_CheckBoxFocusRect
			: SE_RadioButtonFocusRect, option, widget);
		// A pixel clear of the text's first letter, and two of its last.
		ring = label.adjusted(-1, 0, 2, 0).intersected(option->rect);
	}
	PaintFocusRing(painter, ring);
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
	QPainter* painter, const QWidget* widget) const
{
	if (control != CC_ComboBox || !HasFocus(option)
			|| qstyleoption_cast<const QStyleOptionComboBox*>(option) == nullptr) {
		QProxyStyle::drawComplexControl(control, option, painter, widget);
		return;
	}
	const QStyleOptionComboBox plain = WithoutFocus<QStyleOptionComboBox>(option);
	QProxyStyle::drawComplexControl(control, &plain, painter, widget);
	PaintFocusRing(painter, option->rect.adjusted(1, 1, -1, -1));
}

}
