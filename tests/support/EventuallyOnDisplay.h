#pragma once

// Eventually for the in-process window tests: a display round trip between checks,
// so that what the windows sent to the screen meanwhile has arrived before the
// next look. For test threads only, while the application's loop runs.

#include <TestInput.h>

#include "Eventually.h"

namespace vexomat::testing {

inline ::testing::AssertionResult EventuallyOnDisplay(const std::function<bool()>& condition,
	std::string_view what, std::chrono::milliseconds deadline = kEventuallyDeadline)
{
	return Eventually(condition, what, deadline, [] { display::testing::OnMain([] {}); });
}

}	// namespace vexomat::testing
