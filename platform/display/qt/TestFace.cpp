/*
 * Answers the tests' look-ups of windows, views and their faces by passing them to the shared
 * WidgetRegistry.
 */
#include "TestFace.h"

#include <QVariant>
#include <QWidget>

#include "WidgetRegistry.h"
#include "WindowWidget.h"

namespace display {

QWidget* TestWindowWidget(uint32 window)
{
	return WidgetRegistry::Get().Window(window);
}

QWidget* TestViewWidget(uint32 view)
{
	return WidgetRegistry::Get().Widget(view);
}

TestFace* TestFaceOf(uint32 view)
{
	// Null as well for a widget without this face.
	return dynamic_cast<TestFace*>(WidgetRegistry::Get().Widget(view));
}

uint32 TestViewIdOf(const QWidget* widget)
{
	// The id is a dynamic property on the widget itself; parents are not searched.
	const QVariant id = widget->property("vexomatViewId");
	return id.isValid() ? id.toUInt() : 0;
}

void SetTestPictureObserver(std::function<void(uint32 view, const PixelBuffer* pixels)> observer)
{
	WidgetRegistry::Get().SetPictureObserver(std::move(observer));
}

}
