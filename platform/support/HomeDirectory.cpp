/*
 * Asks the environment first and the password database second.
 */
#include "HomeDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string home_directory()
{
	if (const char* value = std::getenv("HOME"); value != nullptr && *value == '/')
		return value;
	// pw_dir points into this buffer, so it is copied into the returned string before the buffer
	// goes.
	std::vector<char> buffer(16384);
	passwd entry{};
	passwd* found = nullptr;
	if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0
		&& found != nullptr && found->pw_dir != nullptr)
		return found->pw_dir;
	return {};
}
