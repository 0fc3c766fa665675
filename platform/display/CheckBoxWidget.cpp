// BCheckBox and BRadioButton on screen: a QCheckBox and a QRadioButton. A click
// (or Space, or an arrow key moving through a radio group) is reported to the
// control with the value the widget shows now. Values set by the program are
// shown as they are, even when they leave a radio group with none on.
#include <QCheckBox>
#include <QRadioButton>

#include "CheckBoxCommands.h"
#include "ControlCommands.h"
#include "ControlWidget.h"
#include "Screen.h"

namespace display {

namespace {

template<class Button>
class TwoStateWidget : public Button, public ControlWidget {
public:
	TwoStateWidget(const ViewSpec& spec, const QString& label)
		:
		Button(label)
	{
		this->setAccessibleName(label);
		this->setFocusPolicy(Qt::StrongFocus);
		const uint32 window = spec.window;
		const uint32 view = spec.id;
		QObject::connect(this, &QAbstractButton::clicked, this, [window, view](bool checked) {
			BMessage message(kControlChanged);
			message.AddInt32(kViewField, int32(view));
			message.AddInt32(kControlValueField, checked ? 1 : 0);
			Screen::Get().PostToWindow(window, std::move(message));
		});
	}

	void SetControlLabel(const QString& label) override
	{
		this->setText(label);
		this->setAccessibleName(label);
	}

	void SetControlValue(int32 value) override
	{
		// An exclusive button refuses to be switched off by itself.
		const bool exclusive = this->autoExclusive();
		this->setAutoExclusive(false);
		this->setChecked(value != 0);
		this->setAutoExclusive(exclusive);
	}

	void SetControlEnabled(bool enabled) override { this->setEnabled(enabled); }
};

}

void CreateCheckBox::Apply(Screen& screen)
{
	const QString text = QString::fromUtf8(label.c_str());
	QAbstractButton* button;
	if (radio) {
		auto* widget = new TwoStateWidget<QRadioButton>(spec, text);
		widget->SetControlValue(value);
		button = widget;
	} else {
		auto* widget = new TwoStateWidget<QCheckBox>(spec, text);
		widget->SetControlValue(value);
		button = widget;
	}
	button->setEnabled(enabled);
	screen.AddView(spec, button);
}

}
