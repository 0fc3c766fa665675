#pragma once

// The one way a test waits: for a condition, within a deadline, saying on failure
// what it waited for and how long. A test never sleeps in place of a condition;
// the deadline is generous because it only keeps a broken test from hanging, and a
// loaded machine must not make a sound test fail.
//
//     ASSERT_TRUE(Eventually([&] { return server.Connections() == 1; },
//         "the server to see the connection"));

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace vexomat::testing {

constexpr std::chrono::milliseconds kEventuallyDeadline = std::chrono::seconds(30);

// Checks condition() until it holds or the deadline passes. Between checks it runs
// between() when one is given (a display round trip, say), else sleeps a few
// milliseconds.
inline ::testing::AssertionResult Eventually(const std::function<bool()>& condition,
	std::string_view what, std::chrono::milliseconds deadline = kEventuallyDeadline,
	const std::function<void()>& between = {})
{
	const auto start = std::chrono::steady_clock::now();
	for (;;) {
		if (condition())
			return ::testing::AssertionSuccess();
		const auto waited = std::chrono::steady_clock::now() - start;
		if (waited > deadline) {
			return ::testing::AssertionFailure() << "waited "
				<< std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
				<< " ms for " << what << ", in vain";
		}
		if (between)
			between();
		else
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

}	// namespace vexomat::testing
