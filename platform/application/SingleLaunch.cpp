#include "SingleLaunch.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EventLoop.h"

namespace BPrivate {

namespace {

constexpr char kRequest[] = "activate\n";
constexpr char kReply[] = "ok\n";
// How long a later start waits for the running instance's answer.
constexpr int kAnswerMilliseconds = 1000;

std::string CanonicalExecutable()
{
	char path[PATH_MAX];
	if (realpath("/proc/self/exe", path) == nullptr)
		return {};
	return path;
}

// The display this process draws on: X11's without the screen number, else
// Wayland's, else the Qt platform's name (offscreen and the like).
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
	if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr)
		return std::string("wayland:") + wayland;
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

bool SameUser(int fd)
{
	ucred credentials{};
	socklen_t size = sizeof credentials;
	return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
		&& credentials.uid == getuid();
}

// Sends the request; true once the answer has come within the time allowed.
bool AskToActivate(int fd)
{
	if (send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) < 0)
		return false;
	const auto deadline = std::chrono::steady_clock::now()
		+ std::chrono::milliseconds(kAnswerMilliseconds);
	std::string reply;
	for (;;) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now()).count();
		pollfd waiting{fd, POLLIN, 0};
		const int ready = left > 0 ? poll(&waiting, 1, int(left)) : 0;
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			return false;
		char bytes[8];
		const ssize_t size = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
		if (size < 0 && (errno == EAGAIN || errno == EINTR))
			continue;
		if (size <= 0)
			return false;
		reply.append(bytes, std::size_t(size));
		if (reply.size() >= sizeof kReply - 1)
			return reply == kReply;
	}
}

void Answer(int connection)
{
	char request[16];
	const ssize_t size = recv(connection, request, sizeof request, MSG_DONTWAIT);
	if (size < 0 && (errno == EAGAIN || errno == EINTR))
		return;
	TheEventLoop().Unwatch(connection);
	if (size == ssize_t(sizeof kRequest - 1) && std::memcmp(request, kRequest, std::size_t(size)) == 0) {
		TheEventLoop().ActivateFirstShownWindow();
		(void)!send(connection, kReply, sizeof kReply - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
	}
	close(connection);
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

SingleLaunch::~SingleLaunch()
{
	if (fListener >= 0) {
		if (TheEventLoop().IsOpen())
			TheEventLoop().Unwatch(fListener);
		close(fListener);
	}
}

SingleLaunch::Outcome SingleLaunch::Claim(const char* signature)
{
	socklen_t length;
	const sockaddr_un address = AddressFor(
		NameFor(signature, CanonicalExecutable(), getuid(), DisplayName()), &length);
	// Two tries: a first instance starting at the same moment may win the bind.
	for (int attempt = 0; attempt < 2; ++attempt) {
		// Not blocking: an instance that accepts no connections fills its backlog,
		// and a blocking connect would then wait for good.
		const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
		if (client < 0)
			return Outcome::First;
		if (connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
			// A name held by another user is not our instance: start normally.
			Outcome outcome = Outcome::First;
			if (SameUser(client))
				outcome = AskToActivate(client) ? Outcome::AlreadyRunning : Outcome::NotAnswering;
			close(client);
			return outcome;
		}
		const int refused = errno;
		close(client);
		if (refused == EAGAIN)
			return Outcome::NotAnswering;
		const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
		if (listener < 0)
			return Outcome::First;
		if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0
			&& listen(listener, 4) == 0) {
			fListener = listener;
			return Outcome::First;
		}
		const int error = errno;
		close(listener);
		if (error != EADDRINUSE)
			return Outcome::First;
	}
	return Outcome::First;
}

void SingleLaunch::Serve()
{
	if (fListener < 0)
		return;
	const int listener = fListener;
	TheEventLoop().Watch(listener, [listener] {
		const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
		if (connection < 0)
			return;
		if (!SameUser(connection)) {
			close(connection);
			return;
		}
		TheEventLoop().Watch(connection, [connection] { Answer(connection); });
	});
}

}
