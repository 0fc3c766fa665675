// BMenu: a list of items that a menu field shows and lets the user choose from.
// The program relies on AddItem in order, on radio mode (one item marked at a
// time, the chosen one marked by the choice itself), on labelling the field with
// the marked item (automatic renaming) and on B_ITEMS_IN_COLUMN.
// Here a menu is not a view of its own: the menu field that holds it shows it and
// owns it, and the menu's state is kept under that field's window's lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <String.h>
#include <SupportDefs.h>

class BMenuField;
class BMenuItem;

enum menu_layout : uint32 {
	B_ITEMS_IN_ROW = 0,
	B_ITEMS_IN_COLUMN = 1,
	B_ITEMS_IN_MATRIX = 2,
};

class BMenu {
public:
	explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();

	BMenu(const BMenu&) = delete;
	BMenu& operator=(const BMenu&) = delete;

	const char* Name() const { return fName.String(); }
	menu_layout Layout() const { return fLayout; }

	// The menu takes the item; false (and the item is not taken) when it is null
	// or already in a menu.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	BMenuItem* ItemAt(int32 index) const;
	int32 CountItems() const { return int32(fItems.size()); }
	int32 IndexOf(const BMenuItem* item) const;
	BMenuItem* FindMarked() const;

	void SetRadioMode(bool on);
	bool IsRadioMode() const { return fRadioMode; }
	void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }

	// Kit-internal: what the menu field shows in its place.
	// The labels of the items, in order.
	std::vector<std::string> Labels() const;
	// The index of the item the field is labelled with, or -1 for the menu's name.
	int32 ShownIndex() const;
	// Called by the item: its mark or its label changed.
	void ItemChanged(BMenuItem* item, bool markedNow);
	void SetField(BMenuField* field) { fField = field; }

private:
	BString fName;
	menu_layout fLayout;
	std::vector<std::unique_ptr<BMenuItem>> fItems;
	bool fRadioMode = false;
	bool fLabelFromMarked = false;
	BMenuField* fField = nullptr;
};
