// MyApplication: the program's application object.
// It makes the three windows, decodes the banner frames on the first about request,
// answers the about and quit requests, and carries the composition: Flame()
// composes a flame on the engine, from the phrase book the settings choose
// (ChosenBook.h), and hands it to the composer window. It keeps no options of its
// own (OptionState.h).
#pragma once

#include <Application.h>
#include <ChosenBook.h>
#include <String.h>

class AboutWindow;
class BBitmap;
class MyTWindow;
class MyWindow;

inline constexpr char kAppSignature[] = "application/x-vnd.Orvak-VXT";

class MyApplication : public BApplication {
public:
	MyApplication();
	~MyApplication() override;

	bool QuitRequested() override;
	void AboutRequested() override;

	// Empties the composer, composes one flame (a reply when flame_text is not
	// null) and puts it into the composer window on the current workspace. The
	// number of titles is read from the global vPHD by the expansion; the book is
	// the one chosen when the flame is asked for.
	void Flame(int style, const char* target, const char* from, int vPHD, int options,
		char* flame_text);

private:
	// The in-process GUI tests reach the windows through this.
	friend struct MyApplicationTestAccess;

	void Pfunc(const char* data, const char* target, const char* from, BString& S, int caps);
	// Fills aboutpics, once, before the about window first shows a frame.
	void DecodeBanner();

	MyWindow* W;
	MyTWindow* T;
	AboutWindow* A;
	// Slot i holds resource 'RAWT' i + 1, or null. The about window borrows the
	// array; the images are released only once every window has quit.
	BBitmap* aboutpics[5];
	bool aboutpicsDecoded;
	// Read on the options window's thread only, where Flame() runs; nothing of it
	// is read before the first flame.
	ChosenBook fBook;
};
