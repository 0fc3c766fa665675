// PhraseBookViews: the "Phrase book" section of the settings window, below the mail
// account: a menu of the books there are (the built-in one first, then every book
// the book shelf finds that can be read, by its own name) with the one that
// book.conf chooses marked, and a line that says what was chosen. Choosing a book
// saves the choice at once; the desktop program composes from it from its next
// flame on. It does not check books beyond reading them for their names.
#pragma once

#include <string>
#include <vector>

#include <SupportDefs.h>

class BMenuField;
class BPopUpMenu;
class BStringView;
class BView;

class PhraseBookViews {
public:
	// What a book's item sends, with the book's name in its "name" field.
	static constexpr uint32 kMsgBookChosen = FourCC("book");

	// Adds the section to back, from top on, for the choice in the file at path.
	PhraseBookViews(BView* back, float top, std::string choicePath);

	// Saves the choice that the menu's mark names; the window calls it for
	// kMsgBookChosen.
	void Chosen();

	BMenuField* Book_Ctl;
	BStringView* BookStatus_Ctl;

private:
	struct Choice {
		std::string name;	// as --book takes it; the built-in book's own name first
		std::string label;
	};

	static std::vector<Choice> Choices();

	const std::string fChoicePath;
	std::vector<Choice> fChoices;
	BPopUpMenu* fMenu;
};
