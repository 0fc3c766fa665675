// Inside the display, main thread only: a BButton on screen, a QPushButton. A
// click (or Space while it has the focus, or Enter when it is the window's default
// button) is reported to the control, which posts its message.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QPushButton>

#include "ControlWidget.h"
#include "Display.h"
#include "Takes.h"
#include "TestFace.h"

namespace display {

class WidgetRegistry;

class ButtonWidget : public QPushButton, public ControlWidget, public TestFace,
	public Takes<SetButtonDefault> {
public:
	// The control commands stay taken by ControlWidget.
	using ControlWidget::Apply;
	ButtonWidget(const ViewSpec& desc, const QString& label);

	void SetControlLabel(const QString& label) override { setText(label); }
	void SetControlValue(int32) override {}
	void SetControlEnabled(bool enabled) override { setEnabled(enabled); }

	void Apply(const SetButtonDefault& command) override { setDefault(command.isDefault); }

	QString ShownText() const override { return text(); }
	QWidget* Editor() override { return this; }
};

void Apply(WidgetRegistry& registry, const CreateButton& command);

}
