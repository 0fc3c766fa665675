// BPopUpMenu: the menu of a menu field. By default it is in radio mode and labels
// its field with the marked item, which is how the program uses it.
#pragma once

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
	explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
		menu_layout layout = B_ITEMS_IN_COLUMN);
	~BPopUpMenu() override;
};
