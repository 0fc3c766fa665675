/*
 * Holds a control's label, value, enabled state and message, and reconciles values set by the
 * program with those the user makes on screen. Each SetValue() advances a generation that travels
 * with the value; a report carrying another generation is dropped and the current value sent
 * again. An accepted report is stored and then invokes the control.
 */
#include "Control.h"

#include <DisplayCommands.h>
#include <Looper.h>
#include <OS.h>
#include <Window.h>

#include "WindowInput.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fLabel(label != nullptr ? label : ""),
	fHasLabel(label != nullptr),
	fMessage(message)
{
}

BControl::~BControl() = default;

void BControl::MessageReceived(BMessage* message)
{
	if (message->what == BPrivate::kControlChanged) {
		int32 value;
		if (message->FindInt32(BPrivate::kControlValueField, &value) == B_OK) {
			// If the program has moved to generation 4, a report made against 3 must not overwrite
			// the newer value or invoke anything.
			if (IsStaleReport(message)) {
				ShowValueAgain();
				return;
			}
			SetValueFromDisplay(value);
		}
		// A report without a value only invokes. A disabled control still takes a reported value
		// but posts nothing.
		if (fEnabled)
			Invoke();
		return;
	}
	BView::MessageReceived(message);
}

void BControl::SetLabel(const char* label)
{
	fLabel.SetTo(label != nullptr ? label : "");
	fHasLabel = label != nullptr;
	SendCommand(display::SetControlLabel{DisplayId(), fLabel.String()});
}

void BControl::SetValue(int32 value)
{
	fValue = value;
	++fValueGeneration;
	SendCommand(display::SetControlValue{DisplayId(), value, fValueGeneration});
}

bool BControl::IsStaleReport(const BMessage* message) const
{
	return message->what == BPrivate::kControlChanged
		&& message->HasData(BPrivate::kControlValueField, B_INT32_TYPE)
		&& uint32(message->FindInt32(BPrivate::kControlGenerationField)) != fValueGeneration;
}

void BControl::ShowValueAgain()
{
	// The qualified call skips subclass overrides. It also advances the generation, so reports
	// still on their way against the previous one are stale as well.
	BControl::SetValue(fValue);
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	SendCommand(display::SetControlEnabled{DisplayId(), enabled});
}

void BControl::SetMessage(BMessage* message)
{
	fMessage.reset(message);
}

status_t BControl::Invoke(BMessage* message)
{
	if (message == nullptr)
		message = fMessage.get();
	if (message == nullptr)
		return B_BAD_VALUE;
	BLooper* target = fTarget != nullptr ? fTarget : Window();
	if (target == nullptr)
		return B_BAD_PORT_ID;
	// The fields go into a copy, so the control's own message doesn't gather another "when" and
	// "source" with each press.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	return target->PostMessage(&copy);
}
