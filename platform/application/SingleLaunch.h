// Kit-internal: single launch. The first instance of a program listens on an
// abstract Unix socket whose name is derived from the signature, the canonical
// executable path, the user and the display, so nothing is written to disk and
// nothing goes stale after a crash. A later start connects, checks that the peer
// is the same user, asks it to come to the front (passing on the tokens its own
// launcher gave it, so the desktop lets the window come forward and ends its
// launch feedback) and gives up; however many start
// at once, each waits its turn in the listener's queue, and one whose instance
// quits meanwhile asks again or becomes the instance itself. Only when that
// instance does not answer within kAnswerWait (stopped, hung) does the start give
// up as well and say so. The listener only understands that one request, and only
// from the same user; a connection that has said nothing for about two seconds is
// closed, so idle clients cannot pile up descriptors.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <map>
#include <string>

namespace BPrivate {

class SingleLaunch {
public:
	enum class Outcome {
		First,        // this is the only instance (or the name is held by another user)
		AlreadyRunning, // another instance was found and asked to come to the front
		NotAnswering, // another instance holds the name but did not answer in time
	};

	SingleLaunch() = default;
	SingleLaunch(const SingleLaunch&) = delete;
	SingleLaunch& operator=(const SingleLaunch&) = delete;
	~SingleLaunch();

	// How long a later start waits for the instance to take its request: enough
	// for one that is still opening its display on a loaded machine.
	static constexpr std::chrono::seconds kAnswerWait{5};

	// Before the display is opened.
	Outcome Claim(const char* signature,
		std::chrono::steady_clock::duration wait = kAnswerWait);
	// Once the display is open: answer activation requests on the main thread.
	void Serve();

	// The socket name (without its leading NUL) for these facts.
	static std::string NameFor(const char* signature, const std::string& executable,
		unsigned uid, const std::string& display);
	// The name for this program under that signature, as run by this user here.
	static std::string NameHere(const char* signature);

	// What a later start passes on to the first instance: the tokens its launcher
	// gave it in XDG_ACTIVATION_TOKEN (Wayland) and DESKTOP_STARTUP_ID (X11).
	struct Tokens {
		std::string activation;
		std::string startupId;
		bool operator==(const Tokens&) const = default;
	};
	// The request line that asks for activation with these tokens.
	static std::string RequestFor(const Tokens& tokens);
	// The tokens of a request line (without its newline); false for anything that
	// is not a request. A token that is not printable ASCII, or too long to be
	// one, is left out.
	static bool ParseRequest(const std::string& line, Tokens* tokens);

	// How long an accepted connection may stay silent.
	static constexpr std::chrono::seconds kIdleLimit{2};

private:
	using Clock = std::chrono::steady_clock;

	enum class Listening { Yes, Taken, CannotTry };
	Listening Listen(const sockaddr_un& address, socklen_t length);
	void Accept();
	void Answer(int connection);
	void Drop(int connection);
	void CloseIdle();
	void ArmTimer();

	int fListener = -1;
	// Main thread only: the accepted connections still waiting for their request,
	// and the timer that closes the ones that wait too long.
	std::map<int, Clock::time_point> fWaiting;
	// What each of them has sent so far of its request line.
	std::map<int, std::string> fReceived;
	int fTimer = -1;
};

}
