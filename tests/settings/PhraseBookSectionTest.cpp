// The settings window's phrase book section, as a person uses it: the books there
// are in its menu with the chosen one marked, and a choice is saved at once, so
// that the desktop program's next flame comes from that book.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <BookChoice.h>
#include <BookReader.h>
#include <ChosenBook.h>
#include <Composition.h>
#include <MenuField.h>
#include <RandomSource.h>
#include <String.h>
#include <StringView.h>
#include <TestInput.h>

#include "EventuallyOnDisplay.h"
#include "MailSettingsWindow.h"
#include "MailTestSupport.h"

using namespace display::testing;
using vexomat::testing::EventuallyOnDisplay;

namespace {

// Drives a real MailSettingsWindow through its widgets' display ids, then checks the outcome from
// outside, by reading the choice file and through a ChosenBook on the same path. BookSettings sets
// the XDG variables before Open makes the window, so the order of those two steps matters. Flame
// turns a book and a seed into text, which lets two books be compared by what they produce.
const std::string kBooks = VEXOMAT_BOOKS_DATA_DIR;

// The settings window on screen with the books of the build, the choice kept in
// a folder of its own.
class BookSettings {
public:
	BookSettings()
	{
		fEnv.Set("XDG_CONFIG_HOME", fDir.Path());
		fEnv.Set("XDG_DATA_HOME", fDir.Path() + "/no-data");
		fEnv.Set("XDG_DATA_DIRS", kBooks);
	}
	~BookSettings()
	{
		// Null if an assertion ends the test before Open, as a failed WriteBookChoice does.
		if (fWindow != nullptr)
			fWindow->Quit();
	}

	void Open()
	{
		fWindow = new MailSettingsWindow(fDir.Path() + "/vexomat/mail.conf");
		fWindow->Show();
		const uint32 id = fWindow->DisplayId();
		// A fatal assertion needs a function that returns void, so this cannot move into the
		// constructor.
		ASSERT_TRUE(EventuallyOnDisplay([id] { return IsOnScreen(id); }, "the window on screen"));
	}

	uint32 Menu() const { return fWindow->Book_Ctl->DisplayId(); }
	std::string Status() const { return WidgetText(fWindow->FindView("BookStatus")->DisplayId()); }
	std::string ChoicePath() const { return fDir.Path() + "/vexomat/book.conf"; }

private:
	TempDir fDir;
	ScopedEnv fEnv;
	MailSettingsWindow* fWindow = nullptr;
};

std::string Flame(const PhraseBook& book, std::uint32_t seed)
{
	SeededRand random(seed);
	BString S;
	// The seed also picks the first field: seeds 0, 1, 2, 3 give 0, 1, 2, 0. The request only
	// points to the book, which must outlive the call.
	const FlameRequest request{int(seed % 3), FlameNames{"Mr. Bozo", "Me", 1}, 7, &book};
	ComposeFlame(S, request, nullptr, random);
	return S.String();
}

}	// namespace

TEST(PhraseBookSection, ChoosingABookSavesItAndTheNextFlameComesFromIt)
{
	BookSettings settings;
	settings.Open();
	EXPECT_EQ(MenuItemLabels(settings.Menu()),
		(std::vector<std::string>{"Classic (built in)", "Office"}));
	EXPECT_EQ(WidgetText(settings.Menu()), "Classic (built in)");

	// Made before the choice and kept to the end, so the later checks show that one living object
	// follows changes to the file.
	ChosenBook chosen(settings.ChoicePath());
	EXPECT_EQ(&chosen.Current(), &kBuiltInBook);

	ASSERT_TRUE(ChooseMenuItem(settings.Menu(), "Office"));
	// The window's work may finish after the click returns, so the file is polled; the flames
	// below depend on it.
	ASSERT_TRUE(EventuallyOnDisplay([&] { return ReadBookChoice(settings.ChoicePath()) == "office"; },
		"the choice saved"));
	EXPECT_TRUE(EventuallyOnDisplay([&] {
		return settings.Status() == "Flames come from Office from the next one on.";
	}, "the choice told"));

	const BookReading office = ReadBookFile(kBooks + "/vexomat/books/office.toml");
	ASSERT_NE(office.book, nullptr);
	// Equal seeds start both sides alike, leaving the book as the only difference. Twenty seeds
	// use each of the three remainders at least six times.
	for (std::uint32_t seed = 0; seed < 20; seed++)
		EXPECT_EQ(Flame(chosen.Current(), seed), Flame(office.book->Book(), seed)) << seed;

	ASSERT_TRUE(ChooseMenuItem(settings.Menu(), "Classic (built in)"));
	ASSERT_TRUE(EventuallyOnDisplay([&] { return ReadBookChoice(settings.ChoicePath()) == "classic"; },
		"the built-in book chosen again"));
	EXPECT_EQ(&chosen.Current(), &kBuiltInBook);
}

TEST(PhraseBookSection, AChosenBookThatIsGoneIsTheBuiltInOneAndSaysSo)
{
	BookSettings settings;
	std::string problem;
	// Written before Open, so the window meets the missing book as it starts.
	ASSERT_TRUE(WriteBookChoice(settings.ChoicePath(), "gone", &problem)) << problem;
	settings.Open();
	EXPECT_EQ(WidgetText(settings.Menu()), "Classic (built in)");
	EXPECT_EQ(settings.Status(),
		"The book 'gone' cannot be read; flames come from the built-in book.");
	ChosenBook chosen(settings.ChoicePath());
	EXPECT_EQ(&chosen.Current(), &kBuiltInBook);
}
