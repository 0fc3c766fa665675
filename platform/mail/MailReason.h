// A reason of a mail failure as a person reads it: one line of at most about a
// thousand bytes, however many problems there were or however long what a server
// or a file said. A list of problems keeps its first ones and says how many more.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t kMaxReasonBytes = 1000;

// The problems joined by separator, as many whole ones as fit, then "and N more".
std::string JoinedReasons(const std::vector<std::string>& problems,
	const std::string& separator = "; ");

// text on one line (line breaks become blanks), cut to kMaxReasonBytes at a
// character's boundary, with "..." where it was cut.
std::string OneLineReason(const std::string& text);
