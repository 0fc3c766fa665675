// BApplication: the program's one application object and its message loop.
// The program relies on the constructor registering the signature and making
// be_app this object; on Run() running the loop on the calling thread (that of
// the display, when one is installed: EventLoop.h) and returning once the
// application has quit; on B_QUIT_REQUESTED calling QuitRequested() and, when it
// agrees, every remaining window being quit on its own thread, every thread
// joined and the windows deleted, in that order; and on B_ABOUT_REQUESTED
// calling AboutRequested().
// The constructor also settles single launch (the second start of the same
// executable by the same user on the same display brings the first instance's
// first shown window to the front and exits 0) and turns SIGTERM, SIGINT and
// SIGHUP into B_QUIT_REQUESTED.
#pragma once

#include <Looper.h>
#include <String.h>

class BApplication : public BLooper {
public:
	// When the installed display cannot be opened this prints one line on
	// standard error and exits with 1.
	explicit BApplication(const char* signature);
	// Reports instead of exiting: *error is B_OK, or an error when the display
	// could not be opened (then Run() returns at once).
	BApplication(const char* signature, status_t* error);
	~BApplication() override;

	// Runs the loop on the calling thread until the application has quit.
	thread_id Run() override;
	// Quits every window and ends Run(). Called on another thread, it asks the
	// application thread to do so.
	void Quit() override;
	// The default agrees.
	bool QuitRequested() override;
	virtual void AboutRequested();
	virtual void ReadyToRun();
	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* target) override;

	status_t InitCheck() const { return fInitStatus; }

	// Where the launch flags come from: the executable's 'APPF' resource once a
	// lookup is registered (before the application object is made); without one,
	// or when it finds nothing, every launch starts a new instance.
	using LaunchFlagsLookup = bool (*)(uint32* flags);
	static void SetLaunchFlagsLookup(LaunchFlagsLookup lookup);
	// The id under which the window system and the desktop know the program (its
	// desktop entry's name, its windows' class); set before the application object
	// is made. Default: org.vexomat.Vexomat.
	static void SetDesktopId(const char* id);

protected:
	// Ends every window that is left, as the destructor would: each is quit on its
	// own thread, joined and deleted. Nothing when Run() has done that already. A
	// subclass whose destructor releases what its windows borrow calls it first.
	void QuitRemainingWindows();

private:
	void Init(const char* signature, status_t* error);
	void QuitAll();
	void FinishQuitIfDone();

	BString fSignature;
	status_t fInitStatus = B_ERROR;
	uint32 fLaunchFlags = B_MULTIPLE_LAUNCH;
	enum class State { Created, Running, QuittingWindows, Done } fState = State::Created;
};

extern BApplication* be_app;
