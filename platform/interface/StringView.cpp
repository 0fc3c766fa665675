#include "StringView.h"

#include <StringViewCommands.h>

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
	if (Parent() != nullptr && Parent()->HasViewColor())
		SetViewColor(Parent()->ViewColor());
}

void BStringView::SetText(const char* text)
{
	fText.SetTo(text != nullptr ? text : "");
	SendCommand(std::make_unique<display::SetStringViewText>(DisplayId(), fText.String()));
}

void BStringView::SetAlignment(alignment align)
{
	fAlignment = align;
	SendCommand(std::make_unique<display::SetStringViewAlignment>(DisplayId(), OnScreen(align)));
}

std::unique_ptr<display::CreateView> BStringView::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return std::make_unique<display::CreateStringView>(std::move(desc), fText.String(),
		OnScreen(fAlignment));
}
