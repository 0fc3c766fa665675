/*
 * Builds a menu of phrase books with a status line under it, and saves the book picked there. The
 * constructor gathers the choices once, then adds one menu item for each in the same order.
 * Chosen() relies on that order: the marked item's index picks the entry of fChoices whose name is
 * written to the choice file.
 */
#include "PhraseBookViews.h"

#include <utility>

#include <BookChoice.h>
#include <BookReader.h>
#include <BookShelf.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PhraseBook.h>
#include <PopUpMenu.h>
#include <StringView.h>
#include <View.h>

PhraseBookViews::PhraseBookViews(BView* back, float top, std::string choicePath)
	:
	fChoicePath(std::move(choicePath)),
	fChoices(Choices())
{
	fMenu = new BPopUpMenu("", true, true, B_ITEMS_IN_COLUMN);
	std::string chosen = ReadBookChoice(fChoicePath);
	// An empty name counts as the built-in book, so item 0 gets the mark and no warning shows.
	if (chosen.empty())
		chosen = kBuiltInBookName;
	bool marked = false;
	for (const Choice& choice : fChoices) {
		auto* item = new BMenuItem(choice.label.c_str(), new BMessage(kMsgBookChosen));
		fMenu->AddItem(item);
		if (choice.name == chosen) {
			item->SetMarked(true);
			marked = true;
		}
	}
	// A book that is gone or cannot be read composes nothing: the built-in book
	// stands in for it, and the menu says so.
	if (!marked)
		fMenu->ItemAt(0)->SetMarked(true);

	Book_Ctl = new BMenuField(BRect(10, top, 410, top + 17), "Book", "Phrase book", fMenu,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	Book_Ctl->SetDivider(110);
	BookStatus_Ctl = new BStringView(BRect(10, top + 22, 410, top + 39), "BookStatus",
		marked ? "" : ("The book '" + chosen + "' cannot be read; flames come from the "
			"built-in book.").c_str(), B_FOLLOW_LEFT | B_FOLLOW_TOP);
	BookStatus_Ctl->SetStatus(true);
	back->AddChild(Book_Ctl);
	back->AddChild(BookStatus_Ctl);
}

void PhraseBookViews::Chosen()
{
	const int32 index = fMenu->IndexOf(fMenu->FindMarked());
	// Without a usable index nothing is written and the status line stays as it was.
	if (index < 0 || std::size_t(index) >= fChoices.size())
		return;
	const Choice& choice = fChoices[std::size_t(index)];
	std::string problem;
	if (WriteBookChoice(fChoicePath, choice.name, &problem))
		BookStatus_Ctl->SetText(("Flames come from " + choice.label + " from the next one on.").c_str());
	else
		BookStatus_Ctl->SetText(("The choice was not saved: " + problem).c_str());
}

std::vector<PhraseBookViews::Choice> PhraseBookViews::Choices()
{
	// Put in before the shelf is read, so the list is never empty and ItemAt(0) in the constructor
	// has an item.
	std::vector<Choice> choices = {{kBuiltInBookName, "Classic (built in)"}};
	for (const ShelvedBook& shelved : ListBooks()) {
		// A second entry of this name would match the same saved choice.
		if (shelved.name == kBuiltInBookName)
			continue;
		const BookReading reading = ReadBookFile(shelved.path);
		if (reading.book != nullptr)
			choices.push_back({shelved.name, reading.book->Name()});
	}
	return choices;
}
