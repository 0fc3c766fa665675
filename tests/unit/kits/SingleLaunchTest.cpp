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

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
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
		// Once the instance holds them all, a later start is still answered.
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

// Launches at once, all started while the instance is not serving yet (it is still
// opening its display): each waits its turn in the instance's queue, however long
// the queue grows, and none is taken for an instance that does not answer. When
// the instance ends while they wait, one of them takes its place and the others
// hand over to that one.
class SingleLaunchBurst : public ::testing::Test {
protected:
	static constexpr int kLaunches = 20;

	// Starts the launches, waits until each one is in the instance's queue (or
	// done), then runs `meanwhile` and the loop until every launch has its outcome.
	// A launch that becomes the instance serves from then on.
	void Run(const char* signature, const std::function<void()>& meanwhile)
	{
		for (int i = 0; i < kLaunches; i++)
			fLaunches.push_back(std::make_unique<SingleLaunch>());
		std::vector<std::thread> threads;
		for (int i = 0; i < kLaunches; i++) {
			threads.emplace_back([this, signature, i] {
				fOutcomes[std::size_t(i)] = fLaunches[std::size_t(i)]->Claim(signature);
				if (fOutcomes[std::size_t(i)] == SingleLaunch::Outcome::First)
					fTakenOver = i;
				fFinished++;
				BPrivate::TheEventLoop().Wake();
			});
		}
		EXPECT_TRUE(Eventually([&] { return Queued(signature) + fFinished.load() == kLaunches; },
			"every launch to wait in the instance's queue"));
		meanwhile();
		BPrivate::EventLoop& loop = BPrivate::TheEventLoop();
		bool served = false;
		loop.Run([&] {
			if (const int i = fTakenOver.load(); i >= 0 && !served) {
				fLaunches[std::size_t(i)]->Serve();
				served = true;
			}
			if (fFinished.load() == kLaunches)
				loop.Stop();
			return false;
		});
		for (std::thread& thread : threads)
			thread.join();
	}

	int Count(SingleLaunch::Outcome outcome) const
	{
		return int(std::count(fOutcomes.begin(), fOutcomes.end(), outcome));
	}

	void TearDown() override
	{
		fLaunches.clear();
		BPrivate::TheEventLoop().Close();
	}

	std::vector<SingleLaunch::Outcome> fOutcomes =
		std::vector<SingleLaunch::Outcome>(kLaunches, SingleLaunch::Outcome::NotAnswering);
	std::atomic<int> fTakenOver{-1};

private:
	// Connections waiting on the name: the kernel lists each under the listener's
	// name until it is accepted, beside the listener itself.
	static int Queued(const char* signature)
	{
		const std::string name = "@" + SingleLaunch::NameHere(signature);
		std::ifstream table("/proc/net/unix");
		int sockets = 0;
		for (std::string row; std::getline(table, row);) {
			if (row.size() > name.size() && row.compare(row.size() - name.size(), name.size(), name) == 0
				&& row[row.size() - name.size() - 1] == ' ')
				sockets++;
		}
		return std::max(sockets - 1, 0);
	}

	std::vector<std::unique_ptr<SingleLaunch>> fLaunches;
	std::atomic<int> fFinished{0};
};

TEST_F(SingleLaunchBurst, EveryLaunchHandsOverToTheInstanceStillStarting)
{
	const char* signature = "application/x-vnd.test-single-launch-burst";
	SingleLaunch first;
	ASSERT_EQ(first.Claim(signature), SingleLaunch::Outcome::First);
	Run(signature, [&] {
		ASSERT_EQ(BPrivate::TheEventLoop().Open("single-launch-test", "org.vexomat.Test"), B_OK);
		first.Serve();
	});
	EXPECT_EQ(Count(SingleLaunch::Outcome::AlreadyRunning), kLaunches);
}

TEST_F(SingleLaunchBurst, OneLaunchTakesThePlaceOfAnInstanceThatEndsAndTheRestHandOverToIt)
{
	const char* signature = "application/x-vnd.test-single-launch-burst-end";
	auto first = std::make_unique<SingleLaunch>();
	ASSERT_EQ(first->Claim(signature), SingleLaunch::Outcome::First);
	Run(signature, [&] {
		first.reset();
		ASSERT_EQ(BPrivate::TheEventLoop().Open("single-launch-test", "org.vexomat.Test"), B_OK);
	});
	EXPECT_EQ(Count(SingleLaunch::Outcome::First), 1);
	EXPECT_EQ(Count(SingleLaunch::Outcome::AlreadyRunning), kLaunches - 1);
}
