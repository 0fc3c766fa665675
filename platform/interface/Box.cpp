/*
 * Keeps a frame's label and border style and passes each change on to the display as a command.
 * CreateCommand() packs the current values together, so what was set earlier is part of the box
 * when it is created.
 */
#include "Box.h"

#include <DisplayCommands.h>

namespace {

display::Border OnScreen(border_style border)
{
	return border == B_FANCY_BORDER ? display::Border::Fancy
		: border == B_PLAIN_BORDER ? display::Border::Plain : display::Border::None;
}

}

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags,
	border_style border)
	:
	BView(frame, name, resizingMode, flags),
	fBorder(border)
{
}

void BBox::AttachedToWindow()
{
	if (Parent() != nullptr && Parent()->HasViewColor())
		SetViewColor(Parent()->ViewColor());
}

void BBox::SetLabel(const char* label)
{
	// Null and "" both send an empty text; only this flag lets Label() tell them apart.
	fHasLabel = label != nullptr;
	fLabel.SetTo(label != nullptr ? label : "");
	SendCommand(display::SetBoxLabel{DisplayId(), fLabel.String()});
}

void BBox::SetBorder(border_style border)
{
	fBorder = border;
	SendCommand(display::SetBoxBorder{DisplayId(), OnScreen(border)});
}

display::Command BBox::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return display::CreateBox{std::move(desc), fLabel.String(),
		OnScreen(fBorder)};
}
