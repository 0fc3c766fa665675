// BCheckBox and BRadioButton on screen: a QCheckBox and a QRadioButton. Every
// change of the value the widget shows reaches the control once, whoever made it
// (a click, Space, assistive technology toggling it), with the value shown now;
// a click that changes nothing (on a radio button that is on) is reported too.
// Values set by the program are shown and not reported back.
// Qt's own radio groups are not used, because they take every button but the
// one that is on out of the Tab order. Radio buttons with one parent widget are
// kept exclusive here instead, as Qt's would be: one switched on switches its
// siblings off on screen (the control does the same in its state), and one that
// is on stays on. Their accessible role and group are in Accessibility.cpp.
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
		Button(label),
		fWindow(desc.window),
		fView(desc.id)
	{
		this->setAccessibleName(label);
		this->setAutoExclusive(false);
		this->setFocusPolicy(Qt::StrongFocus);
		QObject::connect(this, &QAbstractButton::toggled, this,
			[this](bool checked) { Toggled(checked); });
		QObject::connect(this, &QAbstractButton::clicked, this, [this] {
			if (!fClickToggled)
				Report();
			fClickToggled = false;
		});
	}

	void SetControlLabel(const QString& label) override
	{
		this->setText(label);
		this->setAccessibleName(label);
	}

	void SetControlValue(int32 value) override
	{
		Applying applying(this);
		this->setChecked(value != 0);
	}
	void SetControlEnabled(bool enabled) override { this->setEnabled(enabled); }

protected:
	// The whole frame takes the click, not only the box and the label's text.
	bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }

	// Runs for clicks only (mouse, Space, click()), right before the clicked signal.
	void nextCheckState() override
	{
		fClickToggled = false;
		if (!IsRadio() || !this->isChecked())
			Button::nextCheckState();
	}

private:
	static constexpr bool IsRadio() { return std::is_same_v<Button, QRadioButton>; }

	// While the display changes the widget, the change is not the user's.
	class Applying {
	public:
		explicit Applying(TwoStateWidget* widget) : fWidget(widget), fWas(widget->fApplying)
		{
			fWidget->fApplying = true;
		}
		~Applying() { fWidget->fApplying = fWas; }

	private:
		TwoStateWidget* fWidget;
		bool fWas;
	};

	void Toggled(bool checked)
	{
		if (fApplying)
			return;
		if (IsRadio()) {
			if (!checked) {
				// Nothing but another button of the group switches a radio button off.
				Applying applying(this);
				this->setChecked(true);
				return;
			}
			SwitchSiblingsOff();
		}
		fClickToggled = true;
		Report();
	}

	void Report()
	{
		Screen::Get().PostToWindow(fWindow,
			ControlChanged{fView, this->isChecked() ? 1 : 0, this->fValueGeneration});
	}

	void SwitchSiblingsOff()
	{
		if (this->parentWidget() == nullptr)
			return;
		for (QObject* child : this->parentWidget()->children()) {
			auto* sibling = dynamic_cast<TwoStateWidget<QRadioButton>*>(child);
			if (sibling != nullptr && sibling != static_cast<QObject*>(this))
				sibling->SetControlValue(0);
		}
	}

	const uint32 fWindow;
	const uint32 fView;
	bool fApplying = false;
	// The click under way has toggled the widget (and that was reported).
	bool fClickToggled = false;
};

template<class Button>
QAbstractButton* MakeTwoState(const CreateCheckBox& command)
{
	auto* widget = new TwoStateWidget<Button>(command.desc,
		QString::fromUtf8(command.label.c_str()));
	widget->Apply(SetControlValue{command.desc.id, command.value, command.generation});
	widget->setEnabled(command.enabled);
	return widget;
}

}

void Apply(Screen& screen, const CreateCheckBox& command)
{
	QAbstractButton* button = command.radio ? MakeTwoState<QRadioButton>(command)
		: MakeTwoState<QCheckBox>(command);
	screen.AddView(command.desc, button);
}

}
