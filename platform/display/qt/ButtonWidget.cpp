/*
 * Builds a push button that reports each click to its window as a ControlChanged without a value,
 * since a press leaves no state behind.
 */
#include "ButtonWidget.h"

#include "Screen.h"

namespace display {

ButtonWidget::ButtonWidget(const ViewSpec& desc, const QString& label)
	:
	QPushButton(label)
{
	// Inside a dialog Qt would otherwise let a focused button act as the default one.
	setAutoDefault(false);
	const uint32 window = desc.window;
	const uint32 view = desc.id;
	connect(this, &QPushButton::clicked, this, [window, view] {
		Screen::Get().PostToWindow(window, ControlChanged{view, std::nullopt});
	});
}

void Apply(Screen& screen, const CreateButton& command)
{
	auto* button = new ButtonWidget(command.desc, QString::fromUtf8(command.label.c_str()));
	button->setEnabled(command.enabled);
	button->setDefault(command.isDefault);
	screen.AddView(command.desc, button);
}

}
