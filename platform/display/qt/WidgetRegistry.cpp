#include "WidgetRegistry.h"

#include <QFont>
#include <QWidget>

#include "KitToQt.h"
#include "WindowWidget.h"

namespace display {

WidgetRegistry& WidgetRegistry::Get()
{
	static WidgetRegistry registry;
	return registry;
}

WidgetRegistry::WidgetRegistry() = default;
WidgetRegistry::~WidgetRegistry() = default;

void WidgetRegistry::AddWindow(std::unique_ptr<WindowWidget> window)
{
	const uint32 id = window->Id();
	fWindows[id] = std::move(window);
}

WindowWidget* WidgetRegistry::Window(uint32 id) const
{
	auto it = fWindows.find(id);
	return it == fWindows.end() ? nullptr : it->second.get();
}

// A window leaves the table before it is deleted: its widgets may still report
// input while they go (a field that loses the focus), and that input must find
// no window instead of one half destroyed. It is hidden first, so that the active
// window is left while it is whole: left in its destructor, it would be announced
// to assistive technology with no name, from an object already gone.
void WidgetRegistry::DestroyWindow(uint32 id)
{
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	const std::unique_ptr<WindowWidget> window = std::move(it->second);
	fWindows.erase(it);
	window->hide();
}

void WidgetRegistry::DestroyAll()
{
	auto windows = std::move(fWindows);
	fWindows.clear();
	for (auto& [id, window] : windows)
		window->hide();
	windows.clear();
	fViews.clear();
}

void WidgetRegistry::NoteShown(uint32 window)
{
	if (fFirstShown == 0)
		fFirstShown = window;
}

void WidgetRegistry::AddView(const ViewSpec& desc, QWidget* widget, Colors colors)
{
	QWidget* parent = desc.parent != 0 ? Widget(desc.parent) : Window(desc.window);
	if (parent == nullptr) {
		delete widget;
		return;
	}
	widget->setParent(parent);
	widget->setObjectName(QString::fromUtf8(desc.name.c_str()));
	// Lets the focus and tests name the view a widget belongs to.
	widget->setProperty("vexomatViewId", uint(desc.id));
	widget->setGeometry(QtRect(desc.frame));
	if (colors == Colors::InPalette) {
		ApplyViewColor(widget, desc.viewColor, desc.hasViewColor);
		ApplyHighColor(widget, desc.highColor);
	}
	QFont font = widget->font();
	font.setPixelSize(FontPixelSize(desc.fontSize));
	widget->setFont(font);
	widget->setVisible(!desc.hidden);
	if (!desc.accessibleName.empty())
		widget->setAccessibleName(QString::fromUtf8(desc.accessibleName.c_str()));
	if (!desc.accessibleDescription.empty())
		widget->setAccessibleDescription(QString::fromUtf8(desc.accessibleDescription.c_str()));
	fViews[desc.id] = widget;
}

QWidget* WidgetRegistry::Widget(uint32 view) const
{
	auto it = fViews.find(view);
	return it == fViews.end() ? nullptr : it->second.data();
}

void WidgetRegistry::RemoveView(uint32 view)
{
	auto it = fViews.find(view);
	if (it == fViews.end())
		return;
	delete it->second.data();
	fViews.erase(it);
}

void WidgetRegistry::PostToWindow(uint32 window, Input input)
{
	if (WindowWidget* widget = Window(window))
		widget->Post(std::move(input));
}

}
