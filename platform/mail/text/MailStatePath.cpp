/*
 * Builds the path as text only and creates no folder; a relative XDG_STATE_HOME is passed over as
 * if unset.
 */
#include "MailStatePath.h"

#include <cstdlib>

#include <HomeDirectory.h>

std::string MailStatePath(const std::string& name)
{
	const char* state = std::getenv("XDG_STATE_HOME");
	if (state != nullptr && *state == '/')
		return std::string(state) + "/vexomat/" + name;
	const std::string base = home_directory();
	return base.empty() ? std::string() : base + "/.local/state/vexomat/" + name;
}
