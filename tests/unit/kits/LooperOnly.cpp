// A program of loopers and messages only. It links the support, kernel and
// application kits and nothing else: no display, no Qt, no X11 (the test beside
// it checks the executable). BApplication::Run runs the kit's own loop: replies
// posted from another looper's thread wake it, and SIGTERM reaches it as
// B_QUIT_REQUESTED through a watched descriptor.
#include <csignal>
#include <cstdio>

#include <AppDefs.h>
#include <Application.h>
#include <Looper.h>
#include <Message.h>

namespace {

constexpr uint32 kPing = FourCC("ping");
constexpr uint32 kPong = FourCC("pong");
constexpr int32 kRounds = 100;

// Answers every ping with a pong to the application, on its own thread.
class Echo : public BLooper {
public:
	Echo() : BLooper("echo") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kPing) {
			BLooper::MessageReceived(message);
			return;
		}
		BMessage pong(kPong);
		pong.AddInt32("round", message->FindInt32("round"));
		be_app->PostMessage(&pong);
	}
};

class PingApp : public BApplication {
public:
	PingApp() : BApplication("application/x-vnd.test-looper-only") {}

	void ReadyToRun() override
	{
		fEcho = new Echo;
		fEcho->Run();
		Ping(0);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kPong) {
			BApplication::MessageReceived(message);
			return;
		}
		const int32 round = message->FindInt32("round");
		if (round != fRounds) {
			std::fprintf(stderr, "looper-only: pong %d, expected %d\n", round, fRounds);
			fOutOfOrder = true;
		}
		if (++fRounds < kRounds)
			Ping(fRounds);
		else
			std::raise(SIGTERM);
	}

	bool QuitRequested() override
	{
		fQuitRequested = fRounds == kRounds;
		return true;
	}

	// Main thread, after Run() has returned.
	bool Succeeded()
	{
		if (fEcho != nullptr) {
			fEcho->Quit();
			delete fEcho;
			fEcho = nullptr;
		}
		if (fRounds != kRounds || fOutOfOrder || !fQuitRequested) {
			std::fprintf(stderr, "looper-only: %d of %d rounds%s%s\n", fRounds, kRounds,
				fOutOfOrder ? ", out of order" : "",
				fQuitRequested ? "" : ", SIGTERM did not quit after the last round");
			return false;
		}
		return true;
	}

private:
	void Ping(int32 round)
	{
		BMessage ping(kPing);
		ping.AddInt32("round", round);
		fEcho->PostMessage(&ping);
	}

	Echo* fEcho = nullptr;
	int32 fRounds = 0;
	bool fOutOfOrder = false;
	bool fQuitRequested = false;
};

}	// namespace

int main()
{
	PingApp app;
	if (app.InitCheck() != B_OK) {
		std::fprintf(stderr, "looper-only: the application did not start (%d)\n",
			int(app.InitCheck()));
		return 1;
	}
	app.Run();
	return app.Succeeded() ? 0 : 1;
}
