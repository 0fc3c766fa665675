// Inside the display, main thread only: BCheckBox and BRadioButton on screen, a
// QCheckBox and a QRadioButton. Every change of the value the widget shows
// reaches the control once, whoever made it (a click, Space, assistive technology
// toggling it), with the value shown now; a click that changes nothing (on a radio
// button that is on) is reported too. Values set by the program are shown and not
// reported back.
// Qt's own radio groups are not used, because they take every button but the
// one that is on out of the Tab order. Radio buttons with one parent widget are
// kept exclusive here instead, as Qt's would be: one switched on switches its
// siblings off on screen (the control does the same in its state), and one that
// is on stays on.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QRadioButton>

#include <type_traits>

#include "Accessible.h"
#include "ControlWidget.h"
#include "Display.h"
#include "TestFace.h"

namespace display {

class WidgetRegistry;

// Made for QCheckBox and QRadioButton only (CheckBoxWidget.cpp).
template<class Button>
class TwoStateWidget : public Button, public ControlWidget, public TestFace {
public:
	TwoStateWidget(const ViewSpec& desc, const QString& label);

	void SetControlLabel(const QString& label) override;
	void SetControlValue(int32 value) override;
	void SetControlEnabled(bool enabled) override { this->setEnabled(enabled); }

	QString ShownText() const override { return this->text(); }
	QWidget* Editor() override { return this; }

protected:
	// The whole frame takes the click, not only the box and the label's text.
	bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
	// Runs for clicks only (mouse, Space, click()), right before the clicked signal.
	void nextCheckState() override;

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

	void Toggled(bool checked);
	void Report();
	void SwitchSiblingsOff();

	const uint32 fWindow;
	const uint32 fView;
	bool fApplying = false;
	// The click under way has toggled the widget (and that was reported).
	bool fClickToggled = false;
};

// A check box or radio button to assistive technology, where it is as large as its
// frame (which takes the click), not only its mark and text as in Qt's own
// interface. Qt's reports a radio button as a check box when it is in no exclusive
// group of Qt's. Toggle switches a radio button on, as in a group of Qt's; the box
// that frames it is its label.
class TwoStateAccessible : public QAccessibleWidget {
public:
	// `role`: QAccessible::CheckBox or QAccessible::RadioButton.
	TwoStateAccessible(QWidget* widget, QAccessible::Role role);

	QString text(QAccessible::Text which) const override;
	QAccessible::State state() const override;
	QStringList actionNames() const override;
	void doAction(const QString& action) override;
	QStringList keyBindingsForAction(const QString& action) const override;
	AccessibleRelations relations(QAccessible::Relation match) const override;

private:
	QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

void Apply(WidgetRegistry& registry, const CreateCheckBox& command);

}
