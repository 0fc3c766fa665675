/*
 * Carries out the commands common to every view: each looks its widget up in the registry by the
 * view's id and passes the values on to Qt. Where the lookup gives null the command does nothing;
 * removal is left to the registry whole. No state is kept here between commands.
 */
#include "ViewCommands.h"

#include "KitToQt.h"
#include "ViewWidget.h"
#include "WidgetRegistry.h"

namespace display {

void Apply(WidgetRegistry& registry, const RemoveView& command)
{
	registry.RemoveView(command.view);
}

void Apply(WidgetRegistry& registry, const SetViewFrame& command)
{
	if (QWidget* widget = registry.Widget(command.view))
		widget->setGeometry(QtRect(command.frame));
}

void Apply(WidgetRegistry& registry, const SetViewColors& command)
{
	QWidget* widget = registry.Widget(command.view);
	if (widget == nullptr)
		return;
	// A plain view fills its own background in paintEvent, so it is handed the colour to store;
	// command.high is not used for it, as it draws no text.
	if (auto* plain = dynamic_cast<ViewWidget*>(widget)) {
		plain->SetColors(command.viewColor, command.hasViewColor);
		return;
	}
	ApplyViewColor(widget, command.viewColor, command.hasViewColor);
	ApplyHighColor(widget, command.high);
}

void Apply(WidgetRegistry& registry, const SetViewFontSize& command)
{
	if (QWidget* widget = registry.Widget(command.view)) {
		// Changes a copy of the current font, so family and style stay as they were.
		QFont font = widget->font();
		font.setPixelSize(FontPixelSize(command.size));
		widget->setFont(font);
	}
}

void Apply(WidgetRegistry& registry, const InvalidateView& command)
{
	if (QWidget* widget = registry.Widget(command.view))
		widget->update();
}

void Apply(WidgetRegistry& registry, const ShowView& command)
{
	if (QWidget* widget = registry.Widget(command.view))
		widget->setVisible(command.show);
}

void Apply(WidgetRegistry& registry, const FocusView& command)
{
	if (QWidget* widget = registry.Widget(command.view))
		widget->setFocus(Qt::OtherFocusReason);
}

void Apply(WidgetRegistry& registry, const SetViewAccessibleText& command)
{
	if (QWidget* widget = registry.Widget(command.view)) {
		widget->setAccessibleName(QString::fromUtf8(command.name.c_str()));
		widget->setAccessibleDescription(QString::fromUtf8(command.description.c_str()));
	}
}

}
