// Inside the display, main thread only: a plain view (a BView that is no control)
// on screen.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QWidget>

#include <memory>

#include "Accessible.h"
#include "Display.h"
#include "TestFace.h"

namespace display {

class WidgetRegistry;

// Filled with its view colour, with its background bitmap on top. While it shows
// a picture, it is a picture to assistive technology.
class ViewWidget : public QWidget, public AccessibleSelf, public TestFace {
public:
	ViewWidget(const ViewSpec& desc, QWidget* parent);

	void SetColors(rgb_color viewColor, bool hasViewColor);
	void SetBitmap(std::shared_ptr<const PixelBuffer> pixels, bool tiled);

	QAccessible::Role AccessibleRole(QAccessible::Role qtRole) const override;

	QString ShownText() const override { return QString(); }
	QWidget* Editor() override { return this; }

protected:
	void paintEvent(QPaintEvent* event) override;

private:
	rgb_color fViewColor;
	bool fHasViewColor;
	std::shared_ptr<const PixelBuffer> fPixels;
	bool fTiled = false;
};

// ViewWidget.cpp. A bitmap reaches plain views only.
void Apply(WidgetRegistry& registry, const CreateView& command);
void Apply(WidgetRegistry& registry, const SetViewBitmap& command);

}
