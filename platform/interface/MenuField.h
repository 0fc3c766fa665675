// BMenuField: a label and a pop-up menu to choose one item from.
// The program relies on the field owning its menu, on showing the label of the
// marked item (a menu with automatic renaming), and on the chosen item posting a
// copy of its message to the window. The label is the field's accessible name.
#pragma once

#include <memory>

#include <String.h>
#include <View.h>

class BMenu;
class BMenuItem;

class BMenuField : public BView {
public:
	// Takes the menu.
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BMenuField() override;

	void MessageReceived(BMessage* message) override;

	BMenu* Menu() const { return fMenu.get(); }
	const char* Label() const { return fLabel.String(); }
	void SetLabel(const char* label);
	// The x where the menu starts; below 0 (the default), right after the label.
	float Divider() const { return fDivider; }
	void SetDivider(float divider);

	// Kit-internal: the menu changed; shows it again.
	void MenuChanged();

protected:
	display::Command CreateCommand() const override;

private:
	void Choose(BMenuItem* item);

	BString fLabel;
	std::unique_ptr<BMenu> fMenu;
	float fDivider = -1;
};
