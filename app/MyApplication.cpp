#include "MyApplication.h"

#include <utility>

#include <Bitmap.h>
#include <BookChoice.h>
#include <Composition.h>
#include <Expansion.h>
#include <MailMessage.h>
#include <TranslationUtils.h>

#include "AboutWindow.h"
#include "MyTWindow.h"
#include "MyWindow.h"
#include "OptionState.h"

char* name = nullptr;
char* target = nullptr;
int style = 0;
int shake = 0;
int putz = 0;
MyApplication* my_app = nullptr;

MyApplication::MyApplication()
	:
	BApplication(kAppSignature),
	W(nullptr),
	T(nullptr),
	A(nullptr),
	aboutpics{},
	aboutpicsDecoded(false),
	fBook(BookChoicePath())
{
	// The banner frames are decoded on the first about request: until then no
	// window shows them, and start-up does not wait for them.
	W = new MyWindow(BRect(200, 100, 400, 450), "Vexomat", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE);
	T = new MyTWindow(BRect(425, 100, 725, 700), "VivadOvizid", B_DOCUMENT_WINDOW, 0,
		B_CURRENT_WORKSPACE);
	T->Run();
	W->Show();
	A = new AboutWindow(aboutpics);
	A->Run();
}

MyApplication::~MyApplication()
{
	// Once Run() has returned every window has quit and its thread is joined; when
	// it never ran to its end, the windows are quit here, before the images go, so
	// that no frame can be drawn from them any more.
	QuitRemainingWindows();
	for (BBitmap*& picture : aboutpics) {
		delete picture;
		picture = nullptr;
	}
}

bool MyApplication::QuitRequested()
{
	// The images go with the application object, after the about window's timer
	// has ended and the window has quit (see the destructor). A send running on the
	// composer's thread ends now, and nothing more is sent.
	BMailMessage::CancelAll();
	return true;
}

void MyApplication::AboutRequested()
{
	DecodeBanner();
	A->SetWorkspaces(B_CURRENT_WORKSPACE);
	A->Show();
	A->Activate(true);
}

void MyApplication::DecodeBanner()
{
	// On the application thread, before Show(): the about window reads the slots
	// only on frames that its timer posts once it is shown, and Show() takes the
	// window's lock after they are filled.
	if (std::exchange(aboutpicsDecoded, true))
		return;
	for (int i = 0; i < 5; i++)
		aboutpics[i] = BTranslationUtils::GetBitmap(FourCC("RAWT"), i + 1);
}

// The parameters are named apart from the global option state (style, target, vPHD)
// that they would hide; the number of titles is the global's.
void MyApplication::Flame(int flameStyle, const char* flameTarget, const char* from, int,
	int options, char* flame_text)
{
	T->InsertText("");

	BString S;
	ComposeFlame(S, flameStyle, flameTarget, from, options, flame_text, fBook.Current());

	T->InsertText(S.String());
	if (T->Lock()) {
		T->SetWorkspaces(B_CURRENT_WORKSPACE);
		while (T->IsHidden())
			T->Show();
		T->Unlock();
	}
}

void MyApplication::Pfunc(const char* data, const char* flameTarget, const char* from,
	BString& S, int caps)
{
	ExpandPhrase(data, flameTarget, from, S, caps);
}
