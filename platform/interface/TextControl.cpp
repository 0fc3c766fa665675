/*
 * Keeps the text, divider and typing mask of a text field in step with the display. Setters store
 * a value and send it on; the user's edits come back as messages that replace the stored text.
 * Messages of other kinds go to BControl.
 */
#include "TextControl.h"

#include <cstring>

#include <DisplayCommands.h>
#include <TextEncoding.h>

#include "WindowInput.h"

namespace {

// Half the width, as a field with a label starts out.
float DefaultDivider(BRect frame, const char* label)
{
	// A labelled field 200 pixels wide starts with its divider at 100; a null or empty label gives
	// 0.
	return label != nullptr && *label != '\0' ? frame.Width() / 2 : 0;
}

}

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message, uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags),
	fText(text != nullptr ? to_valid_utf8(text, std::strlen(text)) : BString()),
	fDivider(DefaultDivider(frame, label))
{
}

BTextControl::~BTextControl() = default;

void BTextControl::MessageReceived(BMessage* message)
{
	if (message->what == BPrivate::kTextControlEdited) {
		const char* text = message->FindString("text");
		// After a first SetText the generation is 1, so an edit still carrying 0 is ignored and
		// cannot overwrite the newer text.
		if (text != nullptr && uint32(message->FindInt32("generation")) == fGeneration)
			fText.SetTo(text);
		return;
	}
	BControl::MessageReceived(message);
}

void BTextControl::SetText(const char* text)
{
	fText = text != nullptr ? to_valid_utf8(text, std::strlen(text)) : BString();
	// Raised before the command is built, so that the display receives the number its later edits
	// must carry.
	++fGeneration;
	SendCommand(display::SetTextControlText{DisplayId(), fText.String(),
		fGeneration});
}

void BTextControl::SetDivider(float divider)
{
	fDivider = divider;
	SendCommand(display::SetTextControlDivider{DisplayId(), divider});
}

void BTextControl::HideTyping(bool hide)
{
	if (hide == fHideTyping)
		return;
	fHideTyping = hide;
	SendCommand(display::SetTextControlHideTyping{DisplayId(), hide});
}

display::Command BTextControl::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return display::CreateTextControl{std::move(desc),
		Label() != nullptr ? Label() : "", fText.String(), fGeneration, fDivider, IsEnabled(),
		fHideTyping};
}
