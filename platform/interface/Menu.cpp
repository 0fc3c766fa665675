/*
 * Keeps an ordered list of owned items, each pointing back at its menu, and tells the field that
 * shows the menu about changes. A new mark or label arrives through ItemChanged, which in radio
 * mode clears the other marks before the field reads the menu again.
 */
#include "Menu.h"

#include <algorithm>
#include <cstring>

#include <MenuField.h>
#include <MenuItem.h>

BMenu::BMenu(const char* name, menu_layout layout)
	:
	fName(name != nullptr ? name : ""),
	fLayout(layout)
{
}

BMenu::~BMenu()
{
	// The items are destroyed after this body, so the link is cleared first and no item points at
	// a menu half gone.
	for (auto& item : fItems)
		item->fMenu = nullptr;
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An index equal to the count appends: with 3 items, 0 to 3 are accepted, while -1 and 4 are
	// refused and the caller keeps the item.
	if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, std::unique_ptr<BMenuItem>(item));
	item->fMenu = this;
	// A marked item joins a radio menu as its one marked item.
	ItemChanged(item, item->IsMarked());
	return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[std::size_t(index)].get();
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
	for (std::size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i].get() == item)
			return int32(i);
	}
	return -1;
}

BMenuItem* BMenu::FindMarked() const
{
	for (const auto& item : fItems) {
		if (item->IsMarked())
			return item.get();
	}
	return nullptr;
}

void BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	if (fField != nullptr)
		fField->MenuChanged();
}

void BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
	if (fField != nullptr)
		fField->MenuChanged();
}

std::vector<std::string> BMenu::Labels() const
{
	std::vector<std::string> labels;
	labels.reserve(fItems.size());
	for (const auto& item : fItems)
		labels.emplace_back(item->Label());
	return labels;
}

int32 BMenu::ShownIndex() const
{
	if (!fLabelFromMarked)
		return -1;
	return IndexOf(FindMarked());
}

void BMenu::ItemChanged(BMenuItem* item, bool markedNow)
{
	if (markedNow && fRadioMode) {
		for (auto& other : fItems) {
			// Clears the mark directly, since SetMarked would call back here and make the field
			// send its items again for each one.
			if (other.get() != item)
				other->fMarked = false;
		}
	}
	if (fField != nullptr)
		fField->MenuChanged();
}
