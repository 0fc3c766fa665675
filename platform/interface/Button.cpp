#include "Button.h"

#include <ButtonCommands.h>
#include <Window.h>

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

BButton::~BButton()
{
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
	if (Window() != nullptr && Window()->DefaultButton() == this) {
		Window()->SetDefaultButton(nullptr);
		display::Post(std::make_unique<display::SetDefaultView>(Window()->DisplayId(), 0));
	}
}

void BButton::MakeDefault(bool flag)
{
	if (flag == fDefault)
		return;
	fDefault = flag;
	SendCommand(std::make_unique<display::SetButtonDefault>(DisplayId(), flag));
	if (Window() == nullptr)
		return;
	if (flag) {
		SendDefault();
	} else if (Window()->DefaultButton() == this) {
		Window()->SetDefaultButton(nullptr);
		display::Post(std::make_unique<display::SetDefaultView>(Window()->DisplayId(), 0));
	}
}

void BButton::SendDefault() const
{
	BWindow* window = Window();
	BButton* previous = window->DefaultButton();
	if (previous != nullptr && previous != this)
		previous->MakeDefault(false);
	window->SetDefaultButton(const_cast<BButton*>(this));
	display::Post(std::make_unique<display::SetDefaultView>(window->DisplayId(), DisplayId()));
}

std::unique_ptr<display::CreateView> BButton::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return std::make_unique<display::CreateButton>(std::move(desc),
		Label() != nullptr ? Label() : "", IsEnabled(), fDefault);
}
