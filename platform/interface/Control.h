// BControl: the base of the controls a user operates (buttons, check boxes, radio
// buttons, text fields): a label, an int32 value, an enabled state and the message
// the control posts when it is invoked.
// The program relies on Label()/SetLabel(), Value()/SetValue() (B_CONTROL_OFF and
// B_CONTROL_ON for two-state controls), on the control owning its message, and on
// Invoke() posting a copy of it to the control's window (or the target set with
// SetTarget) with an int64 "when" field. A control without a message posts nothing.
//
// For subclasses: the display reports what the user did as a kControlChanged
// message for the view (see WindowInput.h) with an int32 "be:value" field;
// MessageReceived takes that value as the control's own (without sending it back to
// the screen) and invokes the control. A value reported against one the program
// has replaced since (SetValue) is stale: it is dropped, and the screen is shown
// the control's values again, so that it shows what the control holds. Subclasses
// that need more override MessageReceived and call this one for the rest.
#pragma once

#include <memory>

#include <Message.h>
#include <String.h>
#include <View.h>

class BLooper;

enum : int32 {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1,
};

class BControl : public BView {
public:
	// Takes ownership of message (which may be null).
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	~BControl() override;

	void MessageReceived(BMessage* message) override;

	virtual void SetLabel(const char* label);
	const char* Label() const { return fHasLabel ? fLabel.String() : nullptr; }

	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }
	// Kit-internal: the generation of the value the program set last.
	uint32 ValueGeneration() const { return fValueGeneration; }

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	// Replaces (and deletes) the message; takes ownership of the new one.
	void SetMessage(BMessage* message);
	BMessage* Message() const { return fMessage.get(); }
	uint32 Command() const { return fMessage != nullptr ? fMessage->what : 0; }

	// Where Invoke posts: the looper (a window or the application). Null: the
	// control's window.
	void SetTarget(BLooper* target) { fTarget = target; }
	BLooper* Target() const { return fTarget; }

	// Posts a copy of `message` (null: the control's own message) with "when" added.
	// B_BAD_VALUE without a message, B_BAD_PORT_ID when there is nowhere to post.
	virtual status_t Invoke(BMessage* message = nullptr);

protected:
	// The value the user gave the control on screen: kept, not sent back.
	void SetValueFromDisplay(int32 value) { fValue = value; }
	// A kControlChanged message whose value was made to a value replaced since.
	bool IsStaleReport(const BMessage* message) const;
	// After a stale report: shows the screen the values this control holds (a
	// radio button: those of its group).
	virtual void ShowValueAgain();

private:
	BString fLabel;
	bool fHasLabel;
	int32 fValue = B_CONTROL_OFF;
	uint32 fValueGeneration = 0;
	bool fEnabled = true;
	std::unique_ptr<BMessage> fMessage;
	BLooper* fTarget = nullptr;
};
