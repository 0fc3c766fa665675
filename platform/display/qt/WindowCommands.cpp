/*
 * Applies each window command by finding its WindowWidget by id in the registry. CreateWindow must
 * come first for an id, because the other commands do nothing when the lookup fails. Hiding keeps
 * the widget registered for a later show, while destroying removes it.
 */
#include "WindowCommands.h"

#include <memory>

#include "DesktopSettings.h"
#include "WidgetRegistry.h"
#include "WindowWidget.h"
#include "X11.h"

namespace display {

void Apply(WidgetRegistry& registry, const CreateWindow& command)
{
	// Its native window comes with its first show (or with the first setting that
	// needs it, such as its workspace), so a window that stays hidden costs none.
	registry.AddWindow(std::make_unique<WindowWidget>(command.desc));
}

void Apply(WidgetRegistry& registry, const ShowWindow& command)
{
	WindowWidget* widget = registry.Window(command.window);
	if (widget == nullptr)
		return;
	if (command.show) {
		// A minimized window comes back as it was before, maximized or not.
		if (widget->isMinimized())
			widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
		DesktopSettings::AwaitPortal();
		widget->show();
		// Only the first id noted is kept, so later shows leave it unchanged.
		registry.NoteShown(command.window);
	} else {
		widget->hide();
	}
}

void Apply(WidgetRegistry& registry, const DestroyWindow& command)
{
	registry.DestroyWindow(command.window);
}

void Apply(WidgetRegistry& registry, const SetWindowTitle& command)
{
	if (WindowWidget* widget = registry.Window(command.window))
		widget->setWindowTitle(QString::fromUtf8(command.title.c_str()));
}

void Apply(WidgetRegistry& registry, const SetWindowFrame& command)
{
	if (WindowWidget* widget = registry.Window(command.window))
		widget->SetFrame(command.frame);
}

void Apply(WidgetRegistry& registry, const SetSizeLimits& command)
{
	// Limits become pixel counts by adding one: a minWidth of 99 gives 100 pixels.
	if (WindowWidget* widget = registry.Window(command.window))
		widget->ApplySizeLimits(command.minWidth, command.maxWidth, command.minHeight,
			command.maxHeight);
}

void Apply(WidgetRegistry& registry, const SetWorkspaces& command)
{
	// The lowest set bit picks the desktop, so a mask of 4 gives desktop 2.
	if (WindowWidget* widget = registry.Window(command.window))
		X11SetWorkspaces(widget, command.workspaces);
}

void Apply(WidgetRegistry& registry, const ActivateWindow& command)
{
	WindowWidget* widget = registry.Window(command.window);
	// Qt counts a minimized window as visible, so it passes here, while a hidden one stays hidden.
	if (widget == nullptr || !widget->isVisible())
		return;
	if (widget->isMinimized())
		widget->showNormal();
	widget->raise();
	widget->activateWindow();
}

void Apply(WidgetRegistry& registry, const SetDefaultView& command)
{
	// Only the id is stored; the button is looked up when Enter is pressed.
	if (WindowWidget* widget = registry.Window(command.window))
		widget->SetDefaultView(command.view);
}

}
