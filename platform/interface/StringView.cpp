/*
 * Keeps a line of text with its alignment and status flag, and mirrors them to the display. Each
 * setter stores the value before sending it, so CreateCommand, which packs the stored values,
 * describes the view as it was last set.
 */
#include "StringView.h"

#include <DisplayCommands.h>

namespace {

display::Alignment OnScreen(alignment align)
{
	return align == B_ALIGN_CENTER ? display::Alignment::Center
		: align == B_ALIGN_RIGHT ? display::Alignment::Right : display::Alignment::Left;
}

}

BStringView::BStringView(BRect frame, const char* name, const char* text,
	uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fText(text != nullptr ? text : "")
{
}

void BStringView::AttachedToWindow()
{
	// The colour is copied at attachment, and only from a parent that has one; otherwise the view
	// keeps its own.
	if (Parent() != nullptr && Parent()->HasViewColor())
		SetViewColor(Parent()->ViewColor());
}

void BStringView::SetText(const char* text)
{
	fText.SetTo(text != nullptr ? text : "");
	SendCommand(display::SetStringViewText{DisplayId(), fText.String()});
}

void BStringView::SetAlignment(alignment align)
{
	fAlignment = align;
	SendCommand(display::SetStringViewAlignment{DisplayId(), OnScreen(align)});
}

void BStringView::SetStatus(bool status)
{
	fStatus = status;
	SendCommand(display::SetStringViewStatus{DisplayId(), status});
}

display::Command BStringView::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return display::CreateStringView{std::move(desc), fText.String(),
		OnScreen(fAlignment), fStatus};
}
