/*
 * Holds a label, a message and a mark, and reports a new label or mark to the menu, if the item is
 * in one.
 */
#include "MenuItem.h"

#include <Menu.h>
#include <Message.h>

BMenuItem::BMenuItem(const char* label, BMessage* message, char, uint32)
	:
	fLabel(label != nullptr ? label : ""),
	fMessage(message)
{
}

BMenuItem::~BMenuItem() = default;

void BMenuItem::SetLabel(const char* label)
{
	fLabel.SetTo(label != nullptr ? label : "");
	// False even for a marked item: a new label needs a redisplay but leaves the other marks
	// alone.
	if (fMenu != nullptr)
		fMenu->ItemChanged(this, false);
}

void BMenuItem::SetMessage(BMessage* message)
{
	fMessage.reset(message);
}

void BMenuItem::SetMarked(bool marked)
{
	if (marked == fMarked)
		return;
	fMarked = marked;
	if (fMenu != nullptr)
		fMenu->ItemChanged(this, marked);
}
