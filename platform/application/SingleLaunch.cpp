#include "SingleLaunch.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <thread>

#include "EventLoop.h"

namespace BPrivate {

namespace {

// The request is one line: the word, then each token the later start has.
constexpr char kRequest[] = "activate";
constexpr char kActivationField[] = " activation=";
constexpr char kStartupIdField[] = " startup-id=";
constexpr char kReply[] = "ok\n";
// Tokens are short: the compositor's and the launcher's own identifiers.
constexpr std::size_t kTokenLimit = 255;
constexpr std::size_t kRequestLimit = 1024;

using Clock = std::chrono::steady_clock;

// What became of one request to the instance that holds the name.
enum class Asked {
	Answered,	// it will come to the front
	OtherUser,	// the name is held by another user's program
	NoOne,	// nothing listens on the name
	Gone,	// it ended, or closed the connection, before it answered
	Silent,	// no answer before the deadline
};

std::string CanonicalExecutable()
{
	char path[PATH_MAX];
	if (realpath("/proc/self/exe", path) == nullptr)
		return {};
	return path;
}

// The display this process draws on: X11's without the screen number, else
// Wayland's socket, else the Qt platform's name (offscreen and the like). A
// Wayland display's name is a file in the session's runtime folder, and the
// first session of every user is "wayland-0": the folder goes into the name.
std::string DisplayName()
{
	if (const char* x = std::getenv("DISPLAY"); x != nullptr && *x != '\0') {
		std::string name = x;
		const std::size_t colon = name.rfind(':');
		const std::size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
		if (colon != std::string::npos && dot != std::string::npos)
			name.erase(dot);
		return "x11" + name;
	}
	if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr) {
		const char* runtime = std::getenv("XDG_RUNTIME_DIR");
		return std::string("wayland:") + (wayland[0] == '/' || runtime == nullptr
			? std::string(wayland) : std::string(runtime) + '/' + wayland);
	}
	const char* platform = std::getenv("QT_QPA_PLATFORM");
	return std::string("qpa:") + (platform != nullptr ? platform : "");
}

sockaddr_un AddressFor(const std::string& name, socklen_t* length)
{
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	// Abstract: a leading NUL, then the name.
	const std::size_t size = std::min(name.size(), sizeof address.sun_path - 1);
	std::memcpy(address.sun_path + 1, name.data(), size);
	*length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size);
	return address;
}

// A positive duration as timerfd wants it.
timespec TimeSpecOf(std::chrono::steady_clock::duration left)
{
	const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
	const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
	return timespec{seconds.count(), long(nanoseconds.count())};
}

bool SameUser(int fd)
{
	ucred credentials{};
	socklen_t size = sizeof credentials;
	return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
		&& credentials.uid == getuid();
}

bool IsToken(const std::string& text)
{
	return !text.empty() && text.size() <= kTokenLimit
		&& std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

std::string Environment(const char* name)
{
	const char* value = std::getenv(name);
	return value != nullptr ? value : "";
}

// Sends the request and waits for the answer until the deadline.
Asked AskToActivate(int fd, Clock::time_point deadline)
{
	const std::string request = SingleLaunch::RequestFor(
		{Environment("XDG_ACTIVATION_TOKEN"), Environment("DESKTOP_STARTUP_ID")});
	if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
		return Asked::Gone;
	std::string reply;
	for (;;) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - Clock::now()).count();
		pollfd waiting{fd, POLLIN, 0};
		const int ready = left > 0 ? poll(&waiting, 1, int(left)) : 0;
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			return Asked::Silent;
		char bytes[8];
		const ssize_t size = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
		if (size < 0 && (errno == EAGAIN || errno == EINTR))
			continue;
		if (size <= 0)
			return Asked::Gone;
		reply.append(bytes, std::size_t(size));
		if (reply.size() >= sizeof kReply - 1)
			return reply == kReply ? Asked::Answered : Asked::Silent;
	}
}

// Connects to the name and asks whoever listens there. The connect blocks while
// the listener's queue is full (an instance still starting, or many launches at
// once), until the deadline at most.
Asked AskHolder(const sockaddr_un& address, socklen_t length, Clock::time_point deadline)
{
	const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (client < 0)
		return Asked::NoOne;
	const auto micros = std::max<long long>(1000,
		std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count());
	const timeval timeout{time_t(micros / 1000000), suseconds_t(micros % 1000000)};
	setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
	Asked asked;
	if (connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0)
		asked = SameUser(client) ? AskToActivate(client, deadline) : Asked::OtherUser;
	else if (errno == EAGAIN)
		asked = Asked::Silent;
	else if (errno == EINTR)
		asked = Asked::Gone;
	else
		asked = Asked::NoOne;
	close(client);
	return asked;
}

}

std::string SingleLaunch::NameFor(const char* signature, const std::string& executable,
	unsigned uid, const std::string& display)
{
	const std::string key = std::string(signature != nullptr ? signature : "") + '\n'
		+ executable + '\n' + std::to_string(uid) + '\n' + display;
	// FNV-1a, 64 bits: the name only has to be the same for the same facts.
	uint64_t hash = 14695981039346656037ull;
	for (unsigned char c : key) {
		hash ^= c;
		hash *= 1099511628211ull;
	}
	char name[64];
	std::snprintf(name, sizeof name, "org.vexomat.launch.%016llx", (unsigned long long)hash);
	return name;
}

std::string SingleLaunch::RequestFor(const Tokens& tokens)
{
	std::string request = kRequest;
	if (IsToken(tokens.activation))
		request += kActivationField + tokens.activation;
	if (IsToken(tokens.startupId))
		request += kStartupIdField + tokens.startupId;
	return request + '\n';
}

bool SingleLaunch::ParseRequest(const std::string& line, Tokens* tokens)
{
	const std::size_t wordEnd = line.find(' ');
	if (line.compare(0, wordEnd, kRequest) != 0)
		return false;
	*tokens = Tokens();
	std::size_t at = wordEnd;
	while (at != std::string::npos) {
		const std::size_t next = line.find(' ', at + 1);
		const std::string field = line.substr(at, next - at);
		for (auto [name, token] : {std::pair{kActivationField, &tokens->activation},
				std::pair{kStartupIdField, &tokens->startupId}}) {
			const std::string_view prefix(name);
			if (field.compare(0, prefix.size(), prefix) == 0
				&& IsToken(field.substr(prefix.size())))
				*token = field.substr(prefix.size());
		}
		at = next;
	}
	return true;
}

std::string SingleLaunch::NameHere(const char* signature)
{
	return NameFor(signature, CanonicalExecutable(), getuid(), DisplayName());
}

SingleLaunch::~SingleLaunch()
{
	const bool watched = TheEventLoop().IsOpen();
	while (!fWaiting.empty())
		Drop(fWaiting.begin()->first);
	for (const int fd : {fListener, fTimer}) {
		if (fd < 0)
			continue;
		if (watched)
			TheEventLoop().Unwatch(fd);
		close(fd);
	}
}

SingleLaunch::Outcome SingleLaunch::Claim(const char* signature, Clock::duration wait)
{
	socklen_t length;
	const sockaddr_un address = AddressFor(NameHere(signature), &length);
	const Clock::time_point deadline = Clock::now() + wait;
	do {
		switch (AskHolder(address, length, deadline)) {
			case Asked::Answered:
				return Outcome::AlreadyRunning;
			case Asked::OtherUser:
				// Not our instance: start normally.
				return Outcome::First;
			case Asked::Silent:
				return Outcome::NotAnswering;
			case Asked::Gone:
				// It quit meanwhile: ask again, or take its place.
				continue;
			case Asked::NoOne:
				break;
		}
		switch (Listen(address, length)) {
			case Listening::Yes:
			case Listening::CannotTry:
				return Outcome::First;
			case Listening::Taken:
				// Another start bound the name first and is about to listen on it.
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
				break;
		}
	} while (Clock::now() < deadline);
	return Outcome::NotAnswering;
}

SingleLaunch::Listening SingleLaunch::Listen(const sockaddr_un& address, socklen_t length)
{
	const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (listener < 0)
		return Listening::CannotTry;
	// The longest queue the system allows: launches at once wait in it, none is
	// turned away, while this instance is still opening its display.
	if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0
		&& listen(listener, SOMAXCONN) == 0) {
		fListener = listener;
		return Listening::Yes;
	}
	const int error = errno;
	close(listener);
	return error == EADDRINUSE ? Listening::Taken : Listening::CannotTry;
}

void SingleLaunch::Serve()
{
	if (fListener >= 0)
		TheEventLoop().Watch(fListener, [this] { Accept(); });
}

void SingleLaunch::Accept()
{
	const int connection = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
	if (connection < 0)
		return;
	if (!SameUser(connection)) {
		close(connection);
		return;
	}
	fWaiting[connection] = Clock::now() + kIdleLimit;
	TheEventLoop().Watch(connection, [this, connection] { Answer(connection); });
	ArmTimer();
}

void SingleLaunch::Answer(int connection)
{
	std::string& received = fReceived[connection];
	char bytes[256];
	const ssize_t size = recv(connection, bytes, std::min(sizeof bytes,
		kRequestLimit - received.size()), MSG_DONTWAIT);
	if (size < 0 && (errno == EAGAIN || errno == EINTR))
		return;
	if (size > 0)
		received.append(bytes, std::size_t(size));
	const std::size_t end = received.find('\n');
	if (end == std::string::npos && size > 0 && received.size() < kRequestLimit)
		return;
	Tokens tokens;
	if (end != std::string::npos && end + 1 == received.size()
		&& ParseRequest(received.substr(0, end), &tokens)) {
		TheEventLoop().ActivateFirstShownWindow(tokens.activation, tokens.startupId);
		(void)!send(connection, kReply, sizeof kReply - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
	}
	Drop(connection);
}

void SingleLaunch::Drop(int connection)
{
	if (TheEventLoop().IsOpen())
		TheEventLoop().Unwatch(connection);
	close(connection);
	fWaiting.erase(connection);
	fReceived.erase(connection);
}

void SingleLaunch::CloseIdle()
{
	uint64_t expirations;
	(void)!read(fTimer, &expirations, sizeof expirations);
	const Clock::time_point now = Clock::now();
	for (auto it = fWaiting.begin(); it != fWaiting.end();) {
		const int connection = it->first;
		const bool idle = it->second <= now;
		++it;
		if (idle)
			Drop(connection);
	}
	ArmTimer();
}

// The timer goes off when the connection that has waited longest is due; it is
// made with the first connection and stays.
void SingleLaunch::ArmTimer()
{
	if (fTimer < 0) {
		fTimer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
		if (fTimer < 0)
			return;
		TheEventLoop().Watch(fTimer, [this] { CloseIdle(); });
	}
	// All zero disarms it.
	itimerspec due{};
	if (!fWaiting.empty()) {
		const auto first = std::min_element(fWaiting.begin(), fWaiting.end(),
			[](const auto& a, const auto& b) { return a.second < b.second; })->second;
		due.it_value = TimeSpecOf(std::max(first - Clock::now(), Clock::duration(1)));
	}
	timerfd_settime(fTimer, 0, &due, nullptr);
}

}
