// Inside the display: what every control's widget does for the control commands
// (ControlCommands.h). A control's widget derives from its Qt widget and from this.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QString>

#include <SupportDefs.h>

namespace display {

class ControlWidget {
public:
	virtual ~ControlWidget();
	virtual void SetControlLabel(const QString& label) = 0;
	// Shows the value; does not report it back as user input.
	virtual void SetControlValue(int32 value) = 0;
	virtual void SetControlEnabled(bool enabled) = 0;
};

}
