#include "KitStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "ColourScheme.h"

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

QPalette KitStyle::ThemePalette()
{
	const QPalette theme = QApplication::palette();
	// The theme would put its style sheet, fonts and palette on the windows
	// once the event loop runs.
	QGuiApplication::setDesktopSettingsAware(false);
	return theme;
}

void KitStyle::Install()
{
	QApplication::setStyle(new KitStyle);
	QApplication::setPalette(ColourScheme::Current().Palette());
	// The font Qt gives a program where the desktop names none: the fixed frames
	// of the windows are laid out for it.
	QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

QColor KitStyle::MarkOver(QColor preferred, QColor behind)
{
	if (ColourScheme::Contrast(preferred, behind) >= 3.0)
		return preferred;
	return ColourScheme::Contrast(Qt::black, behind) >= ColourScheme::Contrast(Qt::white, behind)
		? QColor(Qt::black) : QColor(Qt::white);
}

void KitStyle::PaintFocusRing(QPainter* painter, const QRect& frame)
{
	constexpr int kWidth = 2;
	if (frame.width() <= 2 * kWidth || frame.height() <= 2 * kWidth)
		return;
	const QColor color = ColourScheme::Current().Focus();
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
	const ColourScheme& scheme = ColourScheme::Current();
	if (element == PE_PanelButtonCommand
			&& qstyleoption_cast<const QStyleOptionButton*>(option) != nullptr) {
		QStyleOptionButton tinted = *qstyleoption_cast<const QStyleOptionButton*>(option);
		tinted.palette.setColor(QPalette::Highlight, scheme.ButtonTint());
		QProxyStyle::drawPrimitive(element, &tinted, painter, widget);
	} else {
		QProxyStyle::drawPrimitive(element, option, painter, widget);
	}
	// Fusion shades a control's edge from the window's colour, which leaves none on
	// a black or near-black ground.
	const bool edged = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton
		|| element == PE_PanelButtonCommand;
	if (!edged || scheme.Kind() == ColourScheme::Look::Kit)
		return;
	painter->save();
	painter->setRenderHint(QPainter::Antialiasing, element == PE_IndicatorRadioButton);
	painter->setPen(scheme.Edge());
	painter->setBrush(Qt::NoBrush);
	const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
	if (element == PE_IndicatorRadioButton)
		painter->drawEllipse(edge);
	else
		painter->drawRect(edge);
	painter->restore();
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
