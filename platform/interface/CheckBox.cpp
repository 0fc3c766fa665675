/*
 * A control whose value is narrowed to on or off, with storage, generation counting and message
 * handling left to the base class.
 */
#include "CheckBox.h"

#include <DisplayCommands.h>

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox() = default;

void BCheckBox::SetValue(int32 value)
{
	// Both 5 and -1 are kept as B_CONTROL_ON.
	BControl::SetValue(value != 0 ? B_CONTROL_ON : B_CONTROL_OFF);
}

display::Command BCheckBox::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return display::CreateCheckBox{std::move(desc),
		Label() != nullptr ? Label() : "", Value(), ValueGeneration(), IsEnabled(), false};
}
