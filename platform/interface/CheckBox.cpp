#include "CheckBox.h"

#include <CheckBoxCommands.h>

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox() = default;

void BCheckBox::SetValue(int32 value)
{
	BControl::SetValue(value != 0 ? B_CONTROL_ON : B_CONTROL_OFF);
}

std::unique_ptr<display::CreateView> BCheckBox::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return std::make_unique<display::CreateCheckBox>(std::move(desc),
		Label() != nullptr ? Label() : "", Value(), IsEnabled(), false);
}
