/*
 * Posts each click to the control's window as a ControlChanged without a value, since a button has
 * none.
 */
#include "ButtonWidget.h"

#include "WidgetRegistry.h"

namespace display {

ButtonWidget::ButtonWidget(const ViewSpec& desc, const QString& label)
	:
	QPushButton(label)
{
	setAutoDefault(false);
	// The ids are copied so that the handler does not refer to desc, which is only borrowed here.
	const uint32 window = desc.window;
	const uint32 view = desc.id;
	connect(this, &QPushButton::clicked, this, [window, view] {
		WidgetRegistry::Get().PostToWindow(window, ControlChanged{view, std::nullopt});
	});
}

void Apply(WidgetRegistry& registry, const CreateButton& command)
{
	auto* button = new ButtonWidget(command.desc, QString::fromUtf8(command.label.c_str()));
	button->setEnabled(command.enabled);
	button->setDefault(command.isDefault);
	registry.AddView(command.desc, button);
}

}
