/*
 * Shows a menu on the display and brings the user's choice back to it. The choice arrives as a
 * message with an index; the item found there is marked in radio mode and a copy of its message is
 * posted to the window. MenuChanged sends the menu's current state, while CreateCommand packs the
 * same state for creating the view.
 */
#include "MenuField.h"

#include <Menu.h>
#include <DisplayCommands.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "WindowInput.h"

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fLabel(label != nullptr ? label : ""),
	fMenu(menu)
{
	if (fMenu != nullptr)
		fMenu->SetField(this);
}

BMenuField::~BMenuField()
{
	// The menu is still alive here, as members are destroyed after this body; it must not keep a
	// pointer to a field that is going away.
	if (fMenu != nullptr)
		fMenu->SetField(nullptr);
}

void BMenuField::MessageReceived(BMessage* message)
{
	if (message->what != BPrivate::kMenuItemChosen || fMenu == nullptr) {
		BView::MessageReceived(message);
		return;
	}
	// The display shows the choice already; an index the menu no longer has (it
	// changed meanwhile) is shown back as the menu stands.
	BMenuItem* item = fMenu->ItemAt(message->FindInt32("index"));
	if (item != nullptr)
		Choose(item);
	// Needed even after Choose: an item that was already marked, or one chosen outside radio mode,
	// sends nothing to the display by itself.
	MenuChanged();
}

void BMenuField::Choose(BMenuItem* item)
{
	if (fMenu->IsRadioMode())
		item->SetMarked(true);
	if (item->Message() != nullptr && Window() != nullptr) {
		BMessage copy(*item->Message());
		Window()->PostMessage(&copy);
	}
}

void BMenuField::SetLabel(const char* label)
{
	fLabel.SetTo(label != nullptr ? label : "");
	SendCommand(display::SetMenuFieldLabel{DisplayId(), fLabel.String(),
		fDivider});
}

void BMenuField::SetDivider(float divider)
{
	fDivider = divider;
	SendCommand(display::SetMenuFieldLabel{DisplayId(), fLabel.String(),
		fDivider});
}

void BMenuField::MenuChanged()
{
	if (fMenu == nullptr)
		return;
	SendCommand(display::SetMenuFieldItems{DisplayId(), fMenu->Labels(),
		fMenu->ShownIndex(), fMenu->Name()});
}

display::Command BMenuField::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	display::MenuFieldState state;
	state.label = fLabel.String();
	state.divider = fDivider;
	if (fMenu != nullptr) {
		state.items = fMenu->Labels();
		state.shown = fMenu->ShownIndex();
		state.menuName = fMenu->Name();
	}
	return display::CreateMenuField{std::move(desc), std::move(state)};
}
