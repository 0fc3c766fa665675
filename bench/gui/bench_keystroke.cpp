// One keystroke in a text view holding a 1 KiB or a 1 MiB body, from the key press
// on screen until the window's thread has applied the edit to its text: the cost
// must not grow with the body (edits travel as small changes, never the whole text).
// The CPU column is the whole process's CPU time per keystroke (the display's and
// the window's threads do the work), the figure to compare between the two sizes.
// Runs on Qt's offscreen platform: the application loop on the main thread, the
// benchmarks on a second one, typing through the display's test input.
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include <AppDefs.h>
#include <Application.h>
#include <ScrollView.h>
#include <TestInput.h>

#include "EventuallyOnDisplay.h"
#include <TextView.h>
#include <Window.h>

namespace {

using namespace display::testing;
using vexomat::testing::EventuallyOnDisplay;

constexpr uint32 kMark = FourCC("mark");

// A window like the composer's body: a text view in a scroll view. A kMark message
// tells the benchmark that every edit posted before it has been applied.
class BodyWindow : public BWindow {
public:
	BodyWindow()
		:
		BWindow(BRect(100, 100, 400, 700), "Keystrokes", B_DOCUMENT_WINDOW, 0)
	{
		fText = new BTextView(BRect(0, 0, 286, 600), "text", BRect(4, 2, 282, 598),
			B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
		fText->SetFontSize(14);
		AddChild(new BScrollView("", fText, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER));
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kMark) {
			std::lock_guard lock(fMutex);
			++fMarks;
			fMarked.notify_all();
			return;
		}
		BWindow::MessageReceived(message);
	}

	// Waits until the window has handled everything posted so far.
	void Settle()
	{
		std::unique_lock lock(fMutex);
		const int64 wanted = fMarks + 1;
		lock.unlock();
		PostMessage(kMark);
		lock.lock();
		fMarked.wait(lock, [&] { return fMarks >= wanted; });
	}

	BTextView* Text() const { return fText; }

private:
	BTextView* fText;
	std::mutex fMutex;
	std::condition_variable fMarked;
	int64 fMarks = 0;
};

BodyWindow* gWindow = nullptr;

std::string BodyOf(std::size_t size, bool oneLine = false)
{
	static const std::string lines =
		"You have managed to be wrong in three separate directions at once.\n";
	static const std::string words =
		"You have managed to be wrong in three separate directions at once. ";
	const std::string& line = oneLine ? words : lines;
	std::string body;
	body.reserve(size + line.size());
	while (body.size() < size)
		body += line;
	body.resize(size);
	return body;
}

void Keystroke(benchmark::State& state, Key place, bool oneLine = false)
{
	const std::string body = BodyOf(std::size_t(state.range(0)), oneLine);
	const uint32 view = gWindow->Text()->DisplayId();
	gWindow->Lock();
	gWindow->Text()->SetText(body.c_str());
	gWindow->Unlock();
	TypeText(view, "");
	PressKey(gWindow->DisplayId(), place, kControl);
	TypeText(view, "x");
	gWindow->Settle();

	for (auto _ : state) {
		TypeText(view, "x");
		gWindow->Settle();
	}

	gWindow->Lock();
	const int32 length = gWindow->Text()->TextLength();
	gWindow->Unlock();
	if (std::size_t(length) != body.size() + 1 + std::size_t(state.iterations()))
		state.SkipWithError("the text view lost an edit");
	state.SetLabel(std::to_string(state.range(0) / 1024) + " KiB body");
}

void BM_KeystrokeAtEnd(benchmark::State& state)
{
	Keystroke(state, Key::End);
}

void BM_KeystrokeAtStart(benchmark::State& state)
{
	Keystroke(state, Key::Home);
}

// A body of one line without a break, as a big dropped text may be.
void BM_KeystrokeInOneLine(benchmark::State& state)
{
	Keystroke(state, Key::Home, true);
}

BENCHMARK(BM_KeystrokeAtEnd)->Arg(1 << 10)->Arg(1 << 20)->UseRealTime()->MeasureProcessCPUTime()
	->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeAtStart)->Arg(1 << 10)->Arg(1 << 20)->UseRealTime()->MeasureProcessCPUTime()
	->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeInOneLine)->Arg(1 << 20)->Arg(64 << 20)->UseRealTime()
	->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}	// namespace

int main(int argc, char** argv)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;

	BApplication app("application/x-vnd.Orvak-VXT-keystrokes");
	gWindow = new BodyWindow;
	gWindow->Show();
	std::thread runner([&] {
		EventuallyOnDisplay([] { return IsOnScreen(gWindow->DisplayId()); },
			"the window on screen");
		benchmark::RunSpecifiedBenchmarks();
		app.PostMessage(B_QUIT_REQUESTED);
	});
	app.Run();
	runner.join();
	benchmark::Shutdown();
	return 0;
}
