// A command that reaches a view whose widget cannot take it is a piece missing
// from the display, never the program's doing: it is said on standard error in
// one line that names the command, the view and the widget. A debug build stops
// there instead, so only a build without assertions can show the line.
#include <Box.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "KitAppFixture.h"

#ifdef NDEBUG

namespace {

// Standard error, diverted to a file while it lives.
class CapturedStandardError {
public:
	CapturedStandardError() : fFile(std::tmpfile()), fSaved(dup(STDERR_FILENO))
	{
		std::fflush(stderr);
		dup2(fileno(fFile), STDERR_FILENO);
	}
	~CapturedStandardError()
	{
		Restore();
		std::fclose(fFile);
	}

	// Ends the capture; what was written meanwhile.
	std::string Take()
	{
		Restore();
		std::string text;
		std::rewind(fFile);
		char buffer[512];
		for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, fFile)) > 0;)
			text.append(buffer, got);
		return text;
	}

private:
	void Restore()
	{
		if (fSaved < 0)
			return;
		std::fflush(stderr);
		dup2(fSaved, STDERR_FILENO);
		close(fSaved);
		fSaved = -1;
	}

	std::FILE* fFile;
	int fSaved;
};

}

TEST(DisplayCommand, OneThatTheViewsWidgetCannotTakeIsSaidOnStandardError)
{
	TestApp app;
	auto* window = new BWindow(BRect(100, 100, 300, 200), "Commands", B_TITLED_WINDOW, 0);
	auto* box = new BBox(BRect(10, 10, 190, 90), "frame");
	box->SetLabel("Flame Style");
	window->AddChild(box);
	app.RunScript([&] {
		window->Show();
		const uint32 id = box->DisplayId();
		CapturedStandardError captured;
		// A box is no control: its widget takes no control values.
		display::Post(display::SetControlValue{id, 1, 1});
		// Commands are applied in order: by the time this has run, so has the one above.
		OnDisplay<bool>([] { return true; });
		const std::string said = captured.Take();
		EXPECT_NE(said.find("display: SetControlValue for view " + std::to_string(id)
			+ " (\"frame\") reached a BoxWidget, which does not take it\n"), std::string::npos)
			<< said;
	});
}

#endif
