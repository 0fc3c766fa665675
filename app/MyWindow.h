// MyWindow: the options window, the program's main window.
// Its controls hold the names, the number of titles, the style and the three
// modifiers; the flame button and a text drop turn them into a flame request on
// this window's thread. Closing it ends the program. It composes nothing itself.
#pragma once

#include <Window.h>

class BBox;
class BButton;
class BCheckBox;
class BMenuField;
class BPopUpMenu;
class BRadioButton;
class BTextControl;

class MyWindow : public BWindow {
public:
	MyWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace);

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

private:
	// The window's parts, each made and attached to `back` in the order the focus
	// visits them.
	BView* AddBackground();
	void AddNameFields(BView* back);
	void AddTitlesMenu(BView* back);
	void AddStyleChoice(BView* back);
	void AddModifiers(BView* back);
	void AddButtons(BView* back);

	// Reads the controls into the option state and has the application compose;
	// flame_text (a heap copy, or null) is released afterwards, as are the copies
	// of the names. When a copy cannot be made nothing is composed.
	void Compose(char* flame_text);
	void TakeDrop(BMessage* message);

	// Views of the window's tree; the window never deletes them itself.
	BButton* Flame_Ctl;
	BMenuField* PhD_Ctl;
	BPopUpMenu* PhDs;
	BTextControl* Name_Ctl;
	BTextControl* Target_Ctl;
	BRadioButton* Mode1_Ctl;
	BRadioButton* Mode2_Ctl;
	BRadioButton* Mode3_Ctl;
	BCheckBox* Putz_Ctl;
	BCheckBox* Shaking_Ctl;
	BCheckBox* AOL_Ctl;
	BBox* Box_Ctl;
};
