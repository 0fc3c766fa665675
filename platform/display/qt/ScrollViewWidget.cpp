/*
 * Draws a frame, places up to two scroll bars along its right and bottom edges and lets them drive
 * a scroll area put inside it. The constructor makes the bars, childEvent adopts the first scroll
 * area to arrive as the target, and Tie then keeps each outer bar and the target's own bar in step
 * both ways. Layout and painting need only the border and bar sizes fixed at construction, so they
 * work without a target.
 */
#include "ScrollViewWidget.h"

#include <QChildEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "WidgetRegistry.h"

namespace display {

ScrollViewWidget::ScrollViewWidget(bool horizontal, bool vertical, int border, bool fancy,
	int barWidth, int barHeight)
	:
	fBorder(border),
	fFancy(fancy),
	fBarWidth(barWidth),
	fBarHeight(barHeight)
{
	if (vertical)
		fVertical = new QScrollBar(Qt::Vertical, this);
	if (horizontal)
		fHorizontal = new QScrollBar(Qt::Horizontal, this);
}

QString ScrollViewWidget::ShownText() const
{
	// A cast across to an unrelated base: it gives null both when there is no target and when the
	// target offers no such face.
	const auto* target = dynamic_cast<const TestFace*>(fTarget.data());
	return target != nullptr ? target->ShownText() : QString();
}

QWidget* ScrollViewWidget::Editor()
{
	auto* target = dynamic_cast<TestFace*>(fTarget.data());
	return target != nullptr ? target->Editor() : this;
}

void ScrollViewWidget::childEvent(QChildEvent* event)
{
	QWidget::childEvent(event);
	if (event->type() != QEvent::ChildAdded || fTarget != nullptr)
		return;
	// Qt sends ChildAdded as soon as the parent is set, so the cast succeeds only for an area
	// fully built before it is moved in here. One created with this widget as its constructor's
	// parent is not yet a scroll area at that moment.
	if (auto* area = qobject_cast<QAbstractScrollArea*>(event->child())) {
		fTarget = area;
		if (fVertical != nullptr) {
			area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
			Tie(area->verticalScrollBar(), fVertical);
		}
		if (fHorizontal != nullptr) {
			area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
			Tie(area->horizontalScrollBar(), fHorizontal);
		}
	}
}

void ScrollViewWidget::resizeEvent(QResizeEvent* event)
{
	QWidget::resizeEvent(event);
	const int vertical = fBarWidth;
	const int horizontal = fBarHeight;
	// With both bars the corner where they would meet stays free. At height 200, border 2 and bar
	// height 15, barsBottom is 183 and the vertical bar is 181 high, starting at 2.
	const int barsBottom = height() - fBorder - (fHorizontal != nullptr ? horizontal : 0);
	if (fVertical != nullptr) {
		fVertical->setGeometry(width() - fBorder - vertical, fBorder, vertical,
			barsBottom - fBorder);
	}
	if (fHorizontal != nullptr) {
		fHorizontal->setGeometry(fBorder, height() - fBorder - horizontal,
			width() - 2 * fBorder - (fVertical != nullptr ? vertical : 0), horizontal);
	}
}

void ScrollViewWidget::paintEvent(QPaintEvent*)
{
	if (fBorder == 0)
		return;
	QPainter painter(this);
	// A one-pixel pen draws on the right and bottom coordinates themselves, so the rectangle is
	// shrunk by one to keep those edges inside the widget.
	const QRect outer = rect().adjusted(0, 0, -1, -1);
	if (!fFancy) {
		painter.setPen(QColor(96, 96, 96));
		painter.drawRect(outer);
		return;
	}
	// A sunken frame: shadow above and to the left, light below and to the right.
	painter.setPen(QColor(152, 152, 152));
	painter.drawLine(outer.topLeft(), outer.topRight());
	painter.drawLine(outer.topLeft(), outer.bottomLeft());
	// Drawn after the shadow, so the light lines own the two corners they share with it.
	painter.setPen(QColor(255, 255, 255));
	painter.drawLine(outer.bottomLeft(), outer.bottomRight());
	painter.drawLine(outer.topRight(), outer.bottomRight());
	const QRect inner = outer.adjusted(1, 1, -1, -1);
	painter.setPen(QColor(96, 96, 96));
	painter.drawLine(inner.topLeft(), inner.topRight());
	painter.drawLine(inner.topLeft(), inner.bottomLeft());
	painter.setPen(QColor(232, 232, 232));
	painter.drawLine(inner.bottomLeft(), inner.bottomRight());
	painter.drawLine(inner.topRight(), inner.bottomRight());
}

void ScrollViewWidget::Tie(QScrollBar* inner, QScrollBar* outer)
{
	// The range goes first because setValue clamps to it.
	outer->setRange(inner->minimum(), inner->maximum());
	outer->setPageStep(inner->pageStep());
	outer->setSingleStep(inner->singleStep());
	outer->setValue(inner->value());
	// A scroll bar has no signal for its step sizes, so they are read again whenever the range
	// changes.
	QObject::connect(inner, &QScrollBar::rangeChanged, outer, [inner, outer](int min, int max) {
		outer->setRange(min, max);
		outer->setPageStep(inner->pageStep());
		outer->setSingleStep(inner->singleStep());
	});
	// The two connections do not chase each other: setValue emits valueChanged only when the value
	// really changes.
	QObject::connect(inner, &QScrollBar::valueChanged, outer, &QScrollBar::setValue);
	QObject::connect(outer, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
}

void Apply(WidgetRegistry& registry, const CreateScrollView& command)
{
	registry.AddView(command.desc, new ScrollViewWidget(command.horizontal, command.vertical,
		command.border, command.fancy, command.barWidth, command.barHeight));
}

}
