// A BButton on screen: a QPushButton. A click (or Space while it has the focus, or
// Enter when it is the window's default button) is reported to the control, which
// posts its message.
#include <QPushButton>

#include "ControlWidget.h"
#include "Screen.h"

namespace display {

namespace {

class ButtonWidget : public QPushButton, public ControlWidget,
	public Takes<SetButtonDefault> {
public:
	// The control commands stay taken by ControlWidget.
	using ControlWidget::Apply;
	ButtonWidget(const ViewSpec& desc, const QString& label)
		:
		QPushButton(label)
	{
		setAutoDefault(false);
		const uint32 window = desc.window;
		const uint32 view = desc.id;
		connect(this, &QPushButton::clicked, this, [window, view] {
			Screen::Get().PostToWindow(window, ControlChanged{view, std::nullopt});
		});
	}

	void SetControlLabel(const QString& label) override { setText(label); }
	void SetControlValue(int32) override {}
	void SetControlEnabled(bool enabled) override { setEnabled(enabled); }

	void Apply(const SetButtonDefault& command) override { setDefault(command.isDefault); }
};

}

void Apply(Screen& screen, const CreateButton& command)
{
	auto* button = new ButtonWidget(command.desc, QString::fromUtf8(command.label.c_str()));
	button->setEnabled(command.enabled);
	button->setDefault(command.isDefault);
	screen.AddView(command.desc, button);
}

}
