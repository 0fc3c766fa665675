/*
 * Shows one line of text and narrows its font until the text fits the label. Fit does this after
 * each new text, font change or resize. Focus is settled anew whenever the label is shown, and
 * paintEvent adds an underline while the label has it.
 */
#include "StringViewWidget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

#include "KitStyle.h"
#include "WidgetRegistry.h"

namespace display {

namespace {

Qt::Alignment AlignmentOf(Alignment alignment)
{
	const Qt::Alignment horizontal = alignment == Alignment::Center ? Qt::AlignHCenter
		: alignment == Alignment::Right ? Qt::AlignRight : Qt::AlignLeft;
	return horizontal | Qt::AlignVCenter;
}

}

void StringViewWidget::Apply(const SetStringViewText& command)
{
	setText(QString::fromUtf8(command.text.c_str()));
	Fit();
}

void StringViewWidget::Apply(const SetStringViewAlignment& command)
{
	setAlignment(AlignmentOf(command.alignment));
}

void StringViewWidget::Fit()
{
	// The setFont below comes back here through changeEvent; the flag stops that second run.
	if (fFitting)
		return;
	fFitting = true;
	QFont fitted = font();
	// Starts from full width each time, so a shorter text or a wider view gets its normal look
	// back.
	fitted.setStretch(QFont::Unstretched);
	const int room = contentsRect().width();
	const int needed = QFontMetrics(fitted).horizontalAdvance(text());
	if (room > 0 && needed > room) {
		// With 80 pixels of room and 100 needed, the stretch is 80. Glyph widths need not shrink
		// exactly in step, so the loop takes off one more at a time, never going below 50.
		int stretch = std::max(50, QFont::Unstretched * room / needed);
		fitted.setStretch(stretch);
		while (stretch > 50 && QFontMetrics(fitted).horizontalAdvance(text()) > room)
			fitted.setStretch(--stretch);
	}
	if (fitted != font())
		setFont(fitted);
	fFitting = false;
}

void StringViewWidget::showEvent(QShowEvent* event)
{
	QLabel::showEvent(event);
	const QList<QWidget*> all = window()->findChildren<QWidget*>();
	const bool alone = std::none_of(all.begin(), all.end(), [](const QWidget* widget) {
		// Other labels of this class do not count, or the first to take the focus would keep the
		// rest from it.
		return dynamic_cast<const StringViewWidget*>(widget) == nullptr
			&& (widget->focusPolicy() & Qt::TabFocus);
	});
	setFocusPolicy(alone ? Qt::StrongFocus : Qt::NoFocus);
}

void StringViewWidget::paintEvent(QPaintEvent* event)
{
	QLabel::paintEvent(event);
	if (!hasFocus())
		return;
	// Underlined, as wide as the text: the line keeps its place and its look. The
	// line is in the text's colour where that stands out from what is behind.
	const int textWidth = fontMetrics().horizontalAdvance(text());
	const QRect shown = QStyle::alignedRect(layoutDirection(), alignment(),
		QSize(std::min(textWidth, contentsRect().width()), height()), contentsRect());
	QPainter painter(this);
	painter.fillRect(QRect(shown.left(), height() - 2, shown.width(), 2),
		KitStyle::MarkOver(palette().color(QPalette::WindowText),
			palette().color(QPalette::Window)));
}

void StringViewWidget::changeEvent(QEvent* event)
{
	QLabel::changeEvent(event);
	if (event->type() == QEvent::FontChange)
		Fit();
}

void StringViewWidget::resizeEvent(QResizeEvent* event)
{
	QLabel::resizeEvent(event);
	Fit();
}

void Apply(WidgetRegistry& registry, const CreateStringView& command)
{
	auto* label = new StringViewWidget(QString::fromUtf8(command.text.c_str()), command.status);
	// Otherwise QLabel could take text that looks like markup for rich text.
	label->setTextFormat(Qt::PlainText);
	label->setAlignment(AlignmentOf(command.alignment));
	registry.AddView(command.desc, label);
}

}
