#pragma once

// The one way a test waits: for a condition, within a deadline, saying on failure
// what it waited for and how long. A test never sleeps in place of a condition;
// the deadline is generous because it only keeps a broken test from hanging, and a
// loaded machine must not make a sound test fail.
//
//     ASSERT_TRUE(Eventually([&] { return server.Connections() == 1; },
//         "the server to see the connection"));
//
// Never() is its mirror for what must not happen: it watches the condition for a
// while. A slow machine makes that check weaker, never wrong.

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace vexomat::testing {

constexpr std::chrono::milliseconds kEventuallyDeadline = std::chrono::seconds(30);

namespace internal {

inline long long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(
		std::chrono::steady_clock::now() - start).count();
}

inline void Pause(const std::function<void()>& between)
{
	if (between)
		between();
	std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}	// namespace internal

// Checks condition() until it holds or the deadline passes. Between checks it
// pauses a few milliseconds and runs between() when one is given (a display round
// trip, say).
inline ::testing::AssertionResult Eventually(const std::function<bool()>& condition,
	std::string_view what, std::chrono::milliseconds deadline = kEventuallyDeadline,
	const std::function<void()>& between = {})
{
	const auto start = std::chrono::steady_clock::now();
	for (;;) {
		if (condition())
			return ::testing::AssertionSuccess();
		if (std::chrono::steady_clock::now() - start > deadline) {
			return ::testing::AssertionFailure() << "waited "
				<< internal::MillisecondsSince(start) << " ms for " << what << ", in vain";
		}
		internal::Pause(between);
	}
}

// Checks condition() for the length of the window; fails as soon as it holds.
inline ::testing::AssertionResult Never(const std::function<bool()>& condition,
	std::string_view what, std::chrono::milliseconds window,
	const std::function<void()>& between = {})
{
	const auto start = std::chrono::steady_clock::now();
	for (;;) {
		if (condition()) {
			return ::testing::AssertionFailure() << what << ", after "
				<< internal::MillisecondsSince(start) << " ms";
		}
		if (std::chrono::steady_clock::now() - start > window)
			return ::testing::AssertionSuccess();
		internal::Pause(between);
	}
}

}	// namespace vexomat::testing
