/*
 * Keeps the radio buttons under one parent to a single choice. A change by the user and a SetValue
 * by the program both switch the siblings off first, then leave the button itself to BControl. A
 * button without a parent has no group.
 */
#include "RadioButton.h"

#include <DisplayCommands.h>

#include "WindowInput.h"

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label,
	BMessage* message, uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

BRadioButton::~BRadioButton() = default;

void BRadioButton::MessageReceived(BMessage* message)
{
	// Siblings are left alone for a stale report, so that an outdated choice does not undo the
	// group's present one.
	if (message->what == BPrivate::kControlChanged && !IsStaleReport(message)
		&& message->FindInt32(BPrivate::kControlValueField) != B_CONTROL_OFF)
		SwitchSiblingsOff();
	BControl::MessageReceived(message);
}

void BRadioButton::SetValue(int32 value)
{
	if (value != B_CONTROL_OFF)
		SwitchSiblingsOff();
	BControl::SetValue(value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BRadioButton::SwitchSiblingsOff()
{
	BView* parent = Parent();
	if (parent == nullptr)
		return;
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		auto* sibling = dynamic_cast<BRadioButton*>(parent->ChildAt(i));
		if (sibling != nullptr && sibling != this && sibling->Value() != B_CONTROL_OFF)
			sibling->BControl::SetValue(B_CONTROL_OFF);
	}
}

void BRadioButton::ShowValueAgain()
{
	BView* parent = Parent();
	if (parent == nullptr) {
		BControl::ShowValueAgain();
		return;
	}
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		// The qualified call is essential: the virtual one would enter this loop again from each
		// radio button and never end.
		if (auto* radio = dynamic_cast<BRadioButton*>(parent->ChildAt(i)))
			radio->BControl::ShowValueAgain();
	}
}

display::Command BRadioButton::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return display::CreateCheckBox{std::move(desc),
		Label() != nullptr ? Label() : "", Value(), ValueGeneration(), IsEnabled(), true};
}
