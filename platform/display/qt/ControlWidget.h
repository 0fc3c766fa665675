// Inside the display: what every control's widget does for the control commands
// (SetControlLabel, SetControlValue, SetControlEnabled). A control's widget
// derives from its Qt widget and from this, and implements the three setters.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QString>

#include <SupportDefs.h>

#include "Display.h"
#include "Takes.h"

namespace display {

class ControlWidget : public Takes<display::SetControlLabel>,
	public Takes<display::SetControlValue>, public Takes<display::SetControlEnabled> {
public:
	virtual ~ControlWidget() = default;
	virtual void SetControlLabel(const QString& label) = 0;
	// Shows the value; does not report it back as user input.
	virtual void SetControlValue(int32 value) = 0;
	virtual void SetControlEnabled(bool enabled) = 0;

	void Apply(const display::SetControlLabel& command) final
	{
		SetControlLabel(QString::fromUtf8(command.label.c_str()));
	}
	void Apply(const display::SetControlValue& command) final
	{
		fValueGeneration = command.generation;
		SetControlValue(command.value);
	}
	void Apply(const display::SetControlEnabled& command) final
	{
		SetControlEnabled(command.enabled);
	}

protected:
	// Of the value the program set last; a change the user makes is reported with it.
	uint32 fValueGeneration = 0;
};

}
