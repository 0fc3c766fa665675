// Inside the display, main thread only: what the test input (display/testing)
// may ask of the widgets on screen. Every view's widget offers this one face, so
// tests read and drive any kind of view without knowing its Qt class; the program
// itself never asks. Besides the face, only the look-ups below are for tests.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QString>

#include <functional>

#include <SupportDefs.h>

class PixelBuffer;
class QComboBox;
class QWidget;

namespace display {

class TestFace {
public:
	// The text the widget shows, as a person reads it: a label's, a field's (its
	// mask while it hides typing), the item a menu field shows.
	virtual QString ShownText() const = 0;
	// The part that takes typing and holds the text's font: the widget itself,
	// or the field inside a composite control.
	virtual QWidget* Editor() = 0;
	// The menu the widget pops up; null for every widget but a menu field's.
	virtual QComboBox* Menu() const { return nullptr; }

protected:
	~TestFace() = default;
};

// The widget of a window or view, or null once it is gone.
QWidget* TestWindowWidget(uint32 window);
QWidget* TestViewWidget(uint32 view);
// The face of a view's widget; null when the view is gone.
TestFace* TestFaceOf(uint32 view);
// The view a widget belongs to, 0 for a widget that is no view's.
uint32 TestViewIdOf(const QWidget* widget);
// Told of every background picture a plain view is given (see WidgetRegistry).
void SetTestPictureObserver(std::function<void(uint32 view, const PixelBuffer* pixels)> observer);

}
