// BMenuItem: one item of a menu, with a label and the message it posts.
// The program relies on the label, on the item owning its message and posting a
// copy of it to the window when the user chooses the item, and on SetMarked (in a
// radio-mode menu marking one item unmarks the others).
#pragma once

#include <memory>

#include <String.h>
#include <SupportDefs.h>

class BMenu;
class BMessage;

class BMenuItem {
public:
	// Takes the message; the shortcut and modifiers are accepted and not shown.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	virtual ~BMenuItem();

	BMenuItem(const BMenuItem&) = delete;
	BMenuItem& operator=(const BMenuItem&) = delete;

	const char* Label() const { return fLabel.String(); }
	void SetLabel(const char* label);
	BMessage* Message() const { return fMessage.get(); }
	// Takes the message; null leaves the item without one.
	void SetMessage(BMessage* message);
	void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }
	BMenu* Menu() const { return fMenu; }

private:
	friend class BMenu;

	BString fLabel;
	std::unique_ptr<BMessage> fMessage;
	bool fMarked = false;
	BMenu* fMenu = nullptr;
};
