// Fuzzes the options window's handling of a drop, two ways: B_SIMPLE_DATA and
// B_MIME_DATA messages with any fields (names, types, sizes, several values, a
// view id or none), handled the way the window's loop handles a message; and drops
// of any MIME types and bytes at any point of the window, through the display as
// another program's drag arrives. The names, titles, style and check boxes are set
// from the input as well. The real application object runs on Qt's offscreen
// platform on the main thread; libFuzzer runs on a second thread.
// Checks: a composition leaves no name copies behind, the window takes its next
// message afterwards, and a message composes a flame exactly when it carries
// MIME-typed "text/plain" data.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include <AppDefs.h>
#include <CheckBox.h>
#include <Display.h>
#include <Message.h>
#include <RadioButton.h>
#include <TestInput.h>
#include <TextControl.h>
#include <TextView.h>
#include <WindowInput.h>

#include "MessageCodes.h"
#include "MyApplication.h"
#include "MyTWindow.h"
#include "MyWindow.h"
#include "OptionState.h"

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
	int (*callback)(const uint8_t* data, size_t size));

struct MyApplicationTestAccess {
	static MyWindow* Options() { return my_app->W; }
	static MyTWindow* Composer() { return my_app->T; }
};

namespace {

constexpr char kUntouched[] = "(the composer before the drop)";

// The options window's views, by name, and their display ids.
const char* const kViewNames[] = {"BackGround", "Name", "Target", "PhD", "Pro", "K12",
	"Fusion", "Putz", "Shaking", "AOL", "Flame"};
std::vector<uint32> gViewIds;

[[noreturn]] void Fail(const char* what)
{
	std::fprintf(stderr, "drop: %s\n", what);
	std::abort();
}

template <typename Control>
Control* Find(BWindow* window, const char* name)
{
	Control* control = dynamic_cast<Control*>(window->FindView(name));
	if (control == nullptr)
		Fail("a control of the options window is missing");
	return control;
}

// The text of the first text view under view, "" when it has none.
std::string BodyOf(BView* view)
{
	if (auto* text = dynamic_cast<BTextView*>(view))
		return text->Text();
	for (int32 i = 0; i < view->CountChildren(); i++) {
		if (std::string found = BodyOf(view->ChildAt(i)); !found.empty())
			return found;
	}
	return "";
}

std::string ComposerText()
{
	MyTWindow* composer = MyApplicationTestAccess::Composer();
	if (!composer->Lock())
		Fail("the composer window cannot be locked");
	std::string text;
	for (int32 i = 0; i < composer->CountChildren() && text.empty(); i++)
		text = BodyOf(composer->ChildAt(i));
	composer->Unlock();
	return text;
}

void SetControls(FuzzedDataProvider& input, MyWindow* window)
{
	Find<BTextControl>(window, "Name")->SetText(input.ConsumeRandomLengthString(256).c_str());
	Find<BTextControl>(window, "Target")->SetText(input.ConsumeRandomLengthString(256).c_str());
	const char* styles[] = {"Pro", "K12", "Fusion"};
	Find<BRadioButton>(window, styles[input.ConsumeIntegralInRange(0, 2)])->SetValue(1);
	for (const char* box : {"Putz", "Shaking", "AOL"})
		Find<BCheckBox>(window, box)->SetValue(input.ConsumeBool());
	// The titles menu's message, now and then without its "count".
	BMessage titles(kMsgTitles);
	if (input.ConsumeBool())
		titles.AddInt32("count", input.ConsumeIntegralInRange(0, 6));
	window->DispatchMessage(&titles, window);
}

BMessage DropMessage(FuzzedDataProvider& input)
{
	BMessage drop(input.ConsumeBool() ? B_SIMPLE_DATA : B_MIME_DATA);
	const int fields = input.ConsumeIntegralInRange(0, 6);
	for (int f = 0; f < fields && input.remaining_bytes() > 0; f++) {
		std::string name;
		switch (input.ConsumeIntegralInRange(0, 6)) {
			case 0: case 1: case 2: name = "text/plain"; break;
			case 3: name = "text/uri-list"; break;
			case 4: name = "text/plain;charset=utf-8"; break;
			case 5: name = BPrivate::kViewField; break;
			default: name = input.ConsumeRandomLengthString(64); break;
		}
		type_code type;
		switch (input.ConsumeIntegralInRange(0, 5)) {
			case 0: case 1: type = B_MIME_TYPE; break;
			case 2: type = B_STRING_TYPE; break;
			case 3: type = B_INT32_TYPE; break;
			case 4: type = B_ANY_TYPE; break;
			default: type = input.ConsumeIntegral<uint32>(); break;
		}
		const bool fixedSize = input.ConsumeBool();
		const int values = input.ConsumeIntegralInRange(1, 3);
		for (int v = 0; v < values; v++) {
			std::string bytes;
			if (name == BPrivate::kViewField && type == B_INT32_TYPE) {
				int32 id = input.ConsumeIntegral<int32>();
				if (input.ConsumeBool())
					id = int32(gViewIds[std::size_t(uint32(id) % gViewIds.size())]);
				bytes.assign(reinterpret_cast<const char*>(&id), sizeof id);
			} else if (f == fields - 1 && v == values - 1) {
				bytes = input.ConsumeRemainingBytesAsString();	// the big one
			} else {
				bytes = input.ConsumeRandomLengthString();
			}
			drop.AddData(name.c_str(), type, bytes.data(), ssize_t(bytes.size()), fixedSize);
		}
	}
	return drop;
}

// A drop through the display: up to four MIME types with their bytes, anywhere on
// the window (the name fields included, which take text themselves).
void DropOnScreen(FuzzedDataProvider& input, MyWindow* window)
{
	const char* types[] = {"text/plain", "text/plain;charset=utf-8", "text/uri-list",
		"text/html", "application/x-color", "UTF8_STRING"};
	const BPoint where(input.ConsumeIntegralInRange(0, 200), input.ConsumeIntegralInRange(0, 350));
	std::vector<std::pair<std::string, std::string>> offered;
	const int count = input.ConsumeIntegralInRange(0, 4);
	for (int i = 0; i < count; i++) {
		const int which = input.ConsumeIntegralInRange(0, int(std::size(types)));
		std::string type = which < int(std::size(types)) ? types[which]
			: input.ConsumeRandomLengthString(64);
		offered.emplace_back(std::move(type),
			i == count - 1 ? input.ConsumeRemainingBytesAsString()
				: input.ConsumeRandomLengthString());
	}
	display::testing::Drop(window->DisplayId(), where, offered);
}

// Once a marker posted now has come through, the window's queue holds nothing of
// this input any more.
void WaitForTheWindow(MyWindow* window, int titles)
{
	static int32 marker = 1000;
	marker = marker == 1 << 30 ? 1000 : marker + 1;
	BMessage sync(kMsgTitles);
	sync.AddInt32("count", marker);
	window->PostMessage(&sync);
	for (bool through = false; !through;) {
		if (!window->Lock())
			Fail("the options window cannot be locked");
		through = vPHD == marker;
		if (through)
			vPHD = titles;
		if (name != nullptr || target != nullptr)
			Fail("a copy of a name outlived its composition");
		window->Unlock();
		if (!through)
			std::this_thread::yield();
	}
}

int TestOneInput(const uint8_t* data, size_t size)
{
	FuzzedDataProvider input(data, size);
	std::srand(input.ConsumeIntegral<unsigned>());
	MyWindow* window = MyApplicationTestAccess::Options();
	MyApplicationTestAccess::Composer()->InsertText(kUntouched);

	if (!window->Lock())
		Fail("the options window cannot be locked");
	SetControls(input, window);
	const int chosenTitles = vPHD;
	if (input.ConsumeIntegralInRange(0, 3) == 0) {
		window->Unlock();
		DropOnScreen(input, window);
		WaitForTheWindow(window, chosenTitles);
		return 0;
	}
	BMessage drop = DropMessage(input);
	const void* text = nullptr;
	ssize_t textSize = 0;
	int32 view = 0;
	const bool composes = drop.FindInt32(BPrivate::kViewField, &view) != B_OK
		&& drop.FindData("text/plain", B_MIME_TYPE, &text, &textSize) == B_OK
		&& text != nullptr && textSize > 0;
	// What the window's loop does with a message it takes from its queue.
	window->DispatchMessage(&drop, window);
	if (name != nullptr || target != nullptr)
		Fail("a copy of a name outlived its composition");
	const int titles = vPHD;
	window->Unlock();
	// A message for a view may have posted one to the window (a button's click).
	WaitForTheWindow(window, titles);

	// Whatever the handler had drawn is on the screen before the next input.
	display::testing::OnMain([] {});
	const bool replaced = ComposerText() != kUntouched;
	if (composes && !replaced)
		Fail("a drop with text composed nothing");
	if (!composes && replaced && view == 0)
		Fail("a drop without text composed a flame");
	return 0;
}

}	// namespace

// libFuzzer ends the run with exit() on its own thread while the application's
// loop still runs on the main thread: this program is linked with --wrap=exit, so
// that the process ends right there instead of tearing Qt's statics down under
// that loop.
extern "C" [[noreturn]] void __wrap_exit(int status)
{
	std::fflush(stdout);
	std::fflush(stderr);
	_exit(status);
}

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	// Every hand-over to the composer writes a line on standard output.
	const int null = open("/dev/null", O_WRONLY);
	if (null >= 0) {
		dup2(null, STDOUT_FILENO);
		close(null);
	}

	MyApplication* app = new MyApplication();
	my_app = app;
	MyWindow* window = MyApplicationTestAccess::Options();
	if (!window->Lock())
		Fail("the options window cannot be locked");
	for (const char* viewName : kViewNames) {
		if (BView* view = window->FindView(viewName))
			gViewIds.push_back(view->DisplayId());
	}
	window->Unlock();

	std::atomic<int> result = 1;
	std::thread fuzzing([&] {
		result = LLVMFuzzerRunDriver(&argc, &argv, TestOneInput);
		be_app->PostMessage(B_QUIT_REQUESTED);
	});
	app->Run();
	fuzzing.join();
	delete app;
	return result;
}
