// Single launch served by the application kit's own loop (this test program links
// no display): connections that never say anything are closed, so they cannot
// pile up descriptors, and a real second launch is answered all the while.
#include <SingleLaunch.h>

#include <EventLoop.h>
#include <Eventually.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using BPrivate::SingleLaunch;
using vexomat::testing::Eventually;

constexpr char kSignature[] = "application/x-vnd.test-single-launch-idle";

std::ptrdiff_t CountDescriptors()
{
	return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
		std::filesystem::directory_iterator());
}

// The abstract socket name the first instance listens on, as a later start finds it.
sockaddr_un ListenerAddress(socklen_t* length)
{
	const std::string name = SingleLaunch::NameHere(kSignature);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	std::memcpy(address.sun_path + 1, name.data(), name.size());
	*length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
	return address;
}

// Clients that connect and then say nothing.
std::vector<int> ConnectSilently(int count)
{
	socklen_t length;
	const sockaddr_un address = ListenerAddress(&length);
	std::vector<int> clients;
	for (int i = 0; i < count; i++) {
		const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), length), 0)
			<< std::strerror(errno);
		clients.push_back(fd);
	}
	return clients;
}

// True once the other end has closed every one of them.
bool AllClosedByTheInstance(const std::vector<int>& clients)
{
	for (const int fd : clients) {
		char byte;
		if (recv(fd, &byte, 1, MSG_DONTWAIT) != 0)
			return false;
	}
	return true;
}

void CloseAll(const std::vector<int>& clients)
{
	for (const int fd : clients)
		close(fd);
}

}	// namespace

TEST(SingleLaunchIdle, SilentConnectionsAreClosedAndASecondLaunchIsStillAnswered)
{
	BPrivate::EventLoop& loop = BPrivate::TheEventLoop();
	SingleLaunch first;
	ASSERT_EQ(first.Claim(kSignature), SingleLaunch::Outcome::First);
	ASSERT_EQ(loop.Open("single-launch-test", "org.vexomat.Test"), B_OK);
	first.Serve();
	const std::ptrdiff_t before = CountDescriptors();

	std::atomic<bool> finished{false};
	std::ptrdiff_t afterFirstRound = 0;
	std::ptrdiff_t afterSecondRound = 0;
	std::thread clients([&] {
		const std::vector<int> silent = ConnectSilently(20);
		// Until the instance has taken them all off its backlog, a later start finds
		// the backlog full and gives up at once, as it should.
		EXPECT_TRUE(Eventually([&] { return CountDescriptors() >= before + 2 * 20; },
			"the instance to accept the silent connections"));
		SingleLaunch second;
		EXPECT_EQ(second.Claim(kSignature), SingleLaunch::Outcome::AlreadyRunning)
			<< "a second launch among silent connections";
		EXPECT_TRUE(Eventually([&] { return AllClosedByTheInstance(silent); },
			"the instance to close the silent connections"));
		CloseAll(silent);
		afterFirstRound = CountDescriptors();

		const std::vector<int> again = ConnectSilently(20);
		EXPECT_TRUE(Eventually([&] { return AllClosedByTheInstance(again); },
			"the instance to close the next silent connections"));
		CloseAll(again);
		afterSecondRound = CountDescriptors();
		finished = true;
		loop.Wake();
	});
	loop.Run([&] {
		if (finished.load())
			loop.Stop();
		return false;
	});
	clients.join();
	loop.Close();

	// The instance keeps one timer for the closing, made with its first connection.
	EXPECT_LE(afterFirstRound, before + 1);
	EXPECT_EQ(afterSecondRound, afterFirstRound) << "descriptors grew with silent connections";
}
