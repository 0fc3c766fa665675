// BCheckBox and BRadioButton on screen: a QCheckBox and a QRadioButton. A click
// (or Space) is reported to the control with the value the widget shows now.
// Qt's own radio groups are not used, because they take every button but the
// one that is on out of the Tab order: a radio button switched on by the user
// switches its sibling radio buttons off on screen itself (the control does the
// same in its state), and clicking one that is on leaves it on. Values set by the
// program are shown as they are.
#include <QCheckBox>
#include <QRadioButton>

#include <type_traits>

#include "ControlWidget.h"
#include "Screen.h"

namespace display {

namespace {

template<class Button>
class TwoStateWidget : public Button, public ControlWidget {
public:
	TwoStateWidget(const ViewSpec& desc, const QString& label)
		:
		Button(label)
	{
		this->setAccessibleName(label);
		this->setAutoExclusive(false);
		this->setFocusPolicy(Qt::StrongFocus);
		const uint32 window = desc.window;
		const uint32 view = desc.id;
		QObject::connect(this, &QAbstractButton::clicked, this, [this, window, view](bool checked) {
			if (IsRadio() && checked)
				SwitchSiblingsOff();
			Screen::Get().PostToWindow(window, ControlChanged{view, checked ? 1 : 0});
		});
	}

	void SetControlLabel(const QString& label) override
	{
		this->setText(label);
		this->setAccessibleName(label);
	}

	void SetControlValue(int32 value) override { this->setChecked(value != 0); }
	void SetControlEnabled(bool enabled) override { this->setEnabled(enabled); }

protected:
	// The whole frame takes the click, not only the box and the label's text.
	bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }

	void nextCheckState() override
	{
		if (!IsRadio() || !this->isChecked())
			Button::nextCheckState();
	}

private:
	static constexpr bool IsRadio() { return std::is_same_v<Button, QRadioButton>; }

	void SwitchSiblingsOff()
	{
		if (this->parentWidget() == nullptr)
			return;
		for (QObject* child : this->parentWidget()->children()) {
			auto* sibling = dynamic_cast<TwoStateWidget<QRadioButton>*>(child);
			if (sibling != nullptr && sibling != static_cast<QObject*>(this))
				sibling->setChecked(false);
		}
	}
};

}

void Apply(Screen& screen, const CreateCheckBox& command)
{
	const QString text = QString::fromUtf8(command.label.c_str());
	QAbstractButton* button;
	if (command.radio) {
		auto* widget = new TwoStateWidget<QRadioButton>(command.desc, text);
		widget->SetControlValue(command.value);
		button = widget;
	} else {
		auto* widget = new TwoStateWidget<QCheckBox>(command.desc, text);
		widget->SetControlValue(command.value);
		button = widget;
	}
	button->setEnabled(command.enabled);
	screen.AddView(command.desc, button);
}

}
