// A BButton on screen: a QPushButton. A click (or Space while it has the focus, or
// Enter when it is the window's default button) is reported to the control, which
// posts its message.
#include <QPushButton>

#include "ButtonCommands.h"
#include "ControlCommands.h"
#include "ControlWidget.h"
#include "Screen.h"

namespace display {

namespace {

class ButtonWidget : public QPushButton, public ControlWidget {
public:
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
};

}

void CreateButton::Apply(Screen& screen)
{
	auto* button = new ButtonWidget(desc, QString::fromUtf8(label.c_str()));
	button->setEnabled(enabled);
	button->setDefault(isDefault);
	screen.AddView(desc, button);
}

void SetButtonDefault::Apply(Screen& screen)
{
	if (auto* button = qobject_cast<QPushButton*>(screen.Widget(view)))
		button->setDefault(isDefault);
}

}
