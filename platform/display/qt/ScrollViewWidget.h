// Inside the display, main thread only: a BScrollView on screen, a frame that
// draws its border and holds the scroll bars beside its target. When the target
// is a scrolling widget (a text view), the bars are tied to the target's own
// (hidden) ones, so the target scrolls as it would with its own bars.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include "Display.h"
#include "TestFace.h"

class QScrollBar;

namespace display {

class WidgetRegistry;

class ScrollViewWidget : public QWidget, public TestFace {
public:
	ScrollViewWidget(bool horizontal, bool vertical, int border, bool fancy, int barWidth,
		int barHeight);

	// Its target's, when the target is a scrolling widget.
	QString ShownText() const override;
	QWidget* Editor() override;

protected:
	void childEvent(QChildEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;
	void paintEvent(QPaintEvent* event) override;

private:
	static void Tie(QScrollBar* inner, QScrollBar* outer);

	const int fBorder;
	const bool fFancy;
	const int fBarWidth;
	const int fBarHeight;
	QScrollBar* fVertical = nullptr;
	QScrollBar* fHorizontal = nullptr;
	QPointer<QAbstractScrollArea> fTarget;
};

void Apply(WidgetRegistry& registry, const CreateScrollView& command);

}
