/*
 * Keeps a button's own default flag, its window's default button and the display's default view in
 * step. MakeDefault() may come before the button has a window; attaching then announces it.
 * Detaching and destruction withdraw it from the window.
 */
#include "Button.h"

#include <Display.h>
#include <Window.h>

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

BButton::~BButton()
{
	// Keeps the window from holding a pointer to a deleted button.
	if (Window() != nullptr && Window()->DefaultButton() == this)
		Window()->SetDefaultButton(nullptr);
}

void BButton::AttachedToWindow()
{
	if (fDefault)
		SendDefault();
}

void BButton::DetachedFromWindow()
{
	// fDefault is left as it is, so a default button that is attached again becomes the default
	// again.
	if (Window() != nullptr && Window()->DefaultButton() == this) {
		Window()->SetDefaultButton(nullptr);
		display::Post(display::SetDefaultView{Window()->DisplayId(), 0});
	}
}

void BButton::MakeDefault(bool flag)
{
	if (flag == fDefault)
		return;
	fDefault = flag;
	SendCommand(display::SetButtonDefault{DisplayId(), flag});
	if (Window() == nullptr)
		return;
	if (flag) {
		SendDefault();
	} else if (Window()->DefaultButton() == this) {
		Window()->SetDefaultButton(nullptr);
		display::Post(display::SetDefaultView{Window()->DisplayId(), 0});
	}
}

void BButton::SendDefault() const
{
	BWindow* window = Window();
	BButton* previous = window->DefaultButton();
	// The old default clears the window's pointer and posts view 0 from its own
	// MakeDefault(false), so this must come before the new button is set and posted; the other way
	// round, the 0 would arrive last.
	if (previous != nullptr && previous != this)
		previous->MakeDefault(false);
	window->SetDefaultButton(const_cast<BButton*>(this));
	display::Post(display::SetDefaultView{window->DisplayId(), DisplayId()});
}

display::Command BButton::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return display::CreateButton{std::move(desc),
		Label() != nullptr ? Label() : "", IsEnabled(), fDefault};
}
