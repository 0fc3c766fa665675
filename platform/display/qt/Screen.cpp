#include "Screen.h"

#include <QFont>
#include <QPalette>

#include <algorithm>
#include <cmath>

#include "ColourScheme.h"
#include "ViewWidget.h"

namespace display {

Screen& Screen::Get()
{
	static Screen screen;
	return screen;
}

void Screen::AddWindow(std::unique_ptr<WindowWidget> window)
{
	const uint32 id = window->Id();
	fWindows[id] = std::move(window);
}

WindowWidget* Screen::Window(uint32 id) const
{
	auto it = fWindows.find(id);
	return it == fWindows.end() ? nullptr : it->second.get();
}

// A window leaves the table before it is deleted: its widgets may still report
// input while they go (a field that loses the focus), and that input must find
// no window instead of one half destroyed. It is hidden first, so that the active
// window is left while it is whole: left in its destructor, it would be announced
// to assistive technology with no name, from an object already gone.
void Screen::DestroyWindow(uint32 id)
{
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	const std::unique_ptr<WindowWidget> window = std::move(it->second);
	fWindows.erase(it);
	window->hide();
}

void Screen::DestroyAll()
{
	auto windows = std::move(fWindows);
	fWindows.clear();
	for (auto& [id, window] : windows)
		window->hide();
	windows.clear();
	fViews.clear();
}

void Screen::NoteShown(uint32 window)
{
	if (fFirstShown == 0)
		fFirstShown = window;
}

void Screen::AddView(const ViewSpec& desc, QWidget* widget)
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
	widget->setGeometry(Geometry(desc.frame));
	if (dynamic_cast<ViewWidget*>(widget) == nullptr)
		ApplyColors(widget, desc.viewColor, desc.hasViewColor, desc.highColor);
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

QWidget* Screen::Widget(uint32 view) const
{
	auto it = fViews.find(view);
	return it == fViews.end() ? nullptr : it->second.data();
}

void Screen::RemoveView(uint32 view)
{
	auto it = fViews.find(view);
	if (it == fViews.end())
		return;
	delete it->second.data();
	fViews.erase(it);
}

void Screen::PostToWindow(uint32 window, Input input)
{
	if (WindowWidget* widget = Window(window))
		widget->Post(std::move(input));
}

QRect Screen::Geometry(BRect frame)
{
	return QRect(int(frame.left), int(frame.top), frame.PixelWidth(), frame.PixelHeight());
}

QColor Screen::Color(rgb_color color)
{
	return QColor(color.red, color.green, color.blue, color.alpha);
}

int Screen::FontPixelSize(float size)
{
	return std::max(1, int(std::lround(size)));
}

namespace {

constexpr char kViewColorProperty[] = "vexomatViewColor";
constexpr char kHighColorProperty[] = "vexomatHighColor";

uint Packed(rgb_color color)
{
	return uint(color.red) << 24 | uint(color.green) << 16 | uint(color.blue) << 8 | color.alpha;
}

rgb_color Unpacked(uint packed)
{
	return make_color(uint8(packed >> 24), uint8(packed >> 16), uint8(packed >> 8), uint8(packed));
}

// The palette roles of a view's colours, as `scheme` maps them.
void PaintIn(QWidget* widget, const ColourScheme& scheme)
{
	const QVariant ground = widget->property(kViewColorProperty);
	const QVariant high = widget->property(kHighColorProperty);
	if (!high.isValid())
		return;
	const bool hasViewColor = ground.isValid();
	const rgb_color viewColor = hasViewColor ? Unpacked(ground.toUInt()) : rgb_color{};
	const rgb_color highColor = Unpacked(high.toUInt());
	QPalette palette = widget->palette();
	if (hasViewColor)
		palette.setColor(QPalette::Window, scheme.Ground(viewColor, true));
	palette.setColor(QPalette::WindowText,
		scheme.Ink(highColor, viewColor, hasViewColor, QPalette::WindowText));
	palette.setColor(QPalette::Text, scheme.Ink(highColor, viewColor, hasViewColor, QPalette::Text));
	widget->setPalette(palette);
}

}

void Screen::ApplyColors(QWidget* widget, rgb_color viewColor, bool hasViewColor,
	rgb_color high)
{
	widget->setProperty(kViewColorProperty, hasViewColor ? QVariant(Packed(viewColor)) : QVariant());
	widget->setProperty(kHighColorProperty, Packed(high));
	widget->setAutoFillBackground(hasViewColor);
	PaintIn(widget, ColourScheme::Current());
}

void Screen::Recolour()
{
	const ColourScheme& scheme = ColourScheme::Current();
	for (const auto& [id, widget] : fViews) {
		if (widget == nullptr)
			continue;
		PaintIn(widget, scheme);
		if (auto* recoloured = dynamic_cast<Recoloured*>(widget.data()))
			recoloured->SchemeChanged();
		widget->update();
	}
	for (const auto& [id, window] : fWindows)
		window->update();
}

}
