/*
 * Builds the controls of the options window and turns their state into calls of
 * MyApplication::Flame(). The constructor lays everything out on one background view; after that
 * the window only reacts to messages. A press of the flame button and a text drop both end in
 * Compose(), which reads names, style and check boxes at that moment. The number of titles takes
 * another path: each menu choice stores it in vPHD at once, and it stays there for later flames.
 */
#include "MyWindow.h"

#include <cstdlib>
#include <cstring>

#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <TextControl.h>
#include <View.h>

#include "MessageCodes.h"
#include "MyApplication.h"
#include "OptionState.h"

namespace {

constexpr uint32 kControlMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
// The pixel size at which the longest label, "Recipient's name", fits before the
// text field's divider at half its width.
constexpr float kFontSize = 10;

// Returns the pointer it was given with its concrete type, so a control can be made, sized and
// stored in its typed member in one expression.
template<class View>
View* Sized(View* view)
{
	view->SetFontSize(kFontSize);
	return view;
}

}

// The parts of the window, each built by one function below and attached in the
// order the focus visits them. The style box, a labelled frame round the radio
// buttons (its siblings, not its children), is attached last of all.
MyWindow::MyWindow(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspace)
	:
	BWindow(frame, title, type, flags, workspace)
{
	BView* back = AddBackground();
	AddNameFields(back);
	AddTitlesMenu(back);
	AddStyleChoice(back);
	AddModifiers(back);
	AddButtons(back);
	back->AddChild(Box_Ctl);
}

BView* MyWindow::AddBackground()
{
	BView* back = new BView(Bounds(), "BackGround", B_FOLLOW_ALL, B_WILL_DRAW);
	back->SetViewColor(216, 216, 216, 255);
	AddChild(back);
	return back;
}

void MyWindow::AddNameFields(BView* back)
{
	Name_Ctl = Sized(new BTextControl(BRect(10, 10, 190, 25), "Name", "Your name",
		"Yours truly", nullptr, kControlMode, kControlFlags));
	Target_Ctl = Sized(new BTextControl(BRect(10, 35, 190, 50), "Target", "Recipient's name",
		"Mr. Bozo", nullptr, kControlMode, kControlFlags));
	back->AddChild(Name_Ctl);
	back->AddChild(Target_Ctl);
}

void MyWindow::AddTitlesMenu(BView* back)
{
	// Radio mode keeps one item marked at a time, and the field shows the marked item's label,
	// here the chosen count.
	PhDs = new BPopUpMenu("", true, true, B_ITEMS_IN_COLUMN);
	for (int32 i = 0; i <= 6; i++) {
		BMessage* message = new BMessage(kMsgTitles);
		message->AddInt32("count", i);
		// One character holds the label, so this works for counts up to 9: i = 3 gives "3".
		const char label[2] = {char('0' + i), '\0'};
		BMenuItem* item = new BMenuItem(label, message, 0, 0);
		PhDs->AddItem(item);
		if (i == 0)
			item->SetMarked(true);
	}
	PhD_Ctl = Sized(new BMenuField(BRect(10, 60, 190, 75), "PhD", "Virtual PhDs", PhDs,
		kControlMode, kControlFlags));
	back->AddChild(PhD_Ctl);
}

// The box is made here and attached by the constructor, after everything else.
void MyWindow::AddStyleChoice(BView* back)
{
	Box_Ctl = Sized(new BBox(BRect(5, 105, 195, 190), nullptr, kControlMode,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER));
	Box_Ctl->SetLabel("Flame Style");

	Mode1_Ctl = Sized(new BRadioButton(BRect(10, 120, 190, 135), "Pro", "Educated", nullptr,
		kControlMode, kControlFlags));
	Mode2_Ctl = Sized(new BRadioButton(BRect(10, 140, 190, 155), "K12", "K-12", nullptr,
		kControlMode, kControlFlags));
	Mode3_Ctl = Sized(new BRadioButton(BRect(10, 160, 190, 175), "Fusion", "Cold Fusion",
		nullptr, kControlMode, kControlFlags));
	Mode1_Ctl->SetValue(1);
	// Radio buttons switch each other off among siblings, so all three need the same parent.
	back->AddChild(Mode1_Ctl);
	back->AddChild(Mode2_Ctl);
	back->AddChild(Mode3_Ctl);
}

void MyWindow::AddModifiers(BView* back)
{
	// The check boxes carry no message, since Compose() reads their values when a flame is asked
	// for.
	Putz_Ctl = Sized(new BCheckBox(BRect(10, 200, 190, 215), "Putz", "Putz! trailer", nullptr,
		kControlMode, kControlFlags));
	Shaking_Ctl = Sized(new BCheckBox(BRect(10, 220, 190, 235), "Shaking",
		"Disbelief footnote", nullptr, kControlMode, kControlFlags));
	AOL_Ctl = Sized(new BCheckBox(BRect(10, 240, 190, 255), "AOL", "AOL compatability",
		nullptr, kControlMode, kControlFlags));
	back->AddChild(Putz_Ctl);
	back->AddChild(Shaking_Ctl);
	back->AddChild(AOL_Ctl);
}

void MyWindow::AddButtons(BView* back)
{
	Flame_Ctl = Sized(new BButton(BRect(10, 300, 150, 325), "Flame", "Flame that asshole",
		new BMessage(kMsgFlame), kControlMode, kControlFlags));
	Flame_Ctl->MakeDefault(true);
	back->AddChild(Flame_Ctl);

	BButton* about = Sized(new BButton(BRect(160, 300, 190, 325), "", "?",
		new BMessage(kMsgAbout), kControlMode, kControlFlags));
	// "?" is what shows; what it opens is what a screen reader says.
	about->SetAccessibleName("About Vexomat");
	back->AddChild(about);
}

void MyWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgFlame:
			Compose(nullptr);
			break;
		case kMsgTitles: {
			// A message without "count" leaves 0.
			int32 count = 0;
			message->FindInt32("count", &count);
			vPHD = count;
			break;
		}
		case kMsgAbout:
			// Posted rather than called, so that AboutRequested() decodes the banner on the
			// application's thread and not on this one.
			be_app->PostMessage(B_ABOUT_REQUESTED);
			break;
		case B_SIMPLE_DATA:
		case B_MIME_DATA:
			TakeDrop(message);
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

bool MyWindow::QuitRequested()
{
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

// Ignores a drop that has no text/plain data or an empty one. The data belongs to the message and
// carries no terminator, so Compose() gets a heap copy one byte longer: "hello" takes 6 bytes,
// with the zero at copy[5].
void MyWindow::TakeDrop(BMessage* message)
{
	const void* data = nullptr;
	ssize_t size = 0;
	if (message->FindData("text/plain", B_MIME_TYPE, &data, &size) != B_OK || data == nullptr
		|| size <= 0)
		return;
	char* copy = static_cast<char*>(std::malloc(std::size_t(size) + 1));
	if (copy == nullptr)
		return;
	std::memcpy(copy, data, std::size_t(size));
	copy[size] = '\0';
	// Compose() takes over the copy and frees it on every path, so it must not be used or freed
	// after this call.
	Compose(copy);
}

void MyWindow::Compose(char* flame_text)
{
	const char* sender = Name_Ctl->Text()[0] != '\0' ? Name_Ctl->Text() : "Yours Truly";
	const char* victim = Target_Ctl->Text()[0] != '\0' ? Target_Ctl->Text() : "Mr. Bozo";
	char* nameCopy = strdup(sender);
	char* targetCopy = strdup(victim);
	// One copy may have succeeded; free() accepts null, so both can be released without asking
	// which.
	if (nameCopy == nullptr || targetCopy == nullptr) {
		// Without both names there is no flame; the option state stays as it was.
		std::free(targetCopy);
		std::free(nameCopy);
		std::free(flame_text);
		return;
	}
	name = nameCopy;
	target = targetCopy;

	// The value is the index of the selected button; with none selected, style would keep its last
	// value.
	if (Mode1_Ctl->Value())
		style = 0;
	else if (Mode2_Ctl->Value())
		style = 1;
	else if (Mode3_Ctl->Value())
		style = 2;

	shake = Shaking_Ctl->Value();
	putz = Putz_Ctl->Value();
	const int aol = AOL_Ctl->Value();
	// One bit for each modifier: 1 disbelief, 2 putz, 4 AOL. Disbelief and AOL without putz give 0
	// | 1 | 4 = 5.
	const int options = putz * 2 | shake | aol * 4;

	// Runs to its end on this thread and leaves the composer with a copy of the finished text, so
	// the inputs can be freed right after. The globals are then set to null so that they don't
	// point at freed memory between flames.
	my_app->Flame(style, target, name, vPHD, options, flame_text);

	std::free(flame_text);
	std::free(target);
	target = nullptr;
	std::free(name);
	name = nullptr;
}
