#include "ViewCommands.h"

#include "Screen.h"
#include "ViewWidget.h"

namespace display {

void Apply(Screen& screen, const RemoveView& command)
{
	screen.RemoveView(command.view);
}

void Apply(Screen& screen, const SetViewFrame& command)
{
	if (QWidget* widget = screen.Widget(command.view))
		widget->setGeometry(Screen::Geometry(command.frame));
}

void Apply(Screen& screen, const SetViewColors& command)
{
	QWidget* widget = screen.Widget(command.view);
	if (widget == nullptr)
		return;
	if (auto* plain = dynamic_cast<ViewWidget*>(widget)) {
		plain->SetColors(command.viewColor, command.hasViewColor);
		return;
	}
	Screen::ApplyColors(widget, command.viewColor, command.hasViewColor, command.high);
}

void Apply(Screen& screen, const SetViewFontSize& command)
{
	if (QWidget* widget = screen.Widget(command.view)) {
		QFont font = widget->font();
		font.setPixelSize(Screen::FontPixelSize(command.size));
		widget->setFont(font);
	}
}

void Apply(Screen& screen, const InvalidateView& command)
{
	if (QWidget* widget = screen.Widget(command.view))
		widget->update();
}

void Apply(Screen& screen, const ShowView& command)
{
	if (QWidget* widget = screen.Widget(command.view))
		widget->setVisible(command.show);
}

void Apply(Screen& screen, const FocusView& command)
{
	if (QWidget* widget = screen.Widget(command.view))
		widget->setFocus(Qt::OtherFocusReason);
}

void Apply(Screen& screen, const SetViewAccessibleText& command)
{
	if (QWidget* widget = screen.Widget(command.view)) {
		widget->setAccessibleName(QString::fromUtf8(command.name.c_str()));
		widget->setAccessibleDescription(QString::fromUtf8(command.description.c_str()));
	}
}

}
