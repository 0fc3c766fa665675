/*
 * Asks GIO anew on each call for the default handler of mailto: links, giving its name or whether
 * one exists.
 */
#include "MailProgram.h"

#include <gio/gio.h>

#include "GLibOwners.h"

std::string DefaultMailProgramName()
{
	const GPtr<GAppInfo> program(g_app_info_get_default_for_uri_scheme("mailto"));
	if (!program)
		return {};
	const char* name = g_app_info_get_name(program.get());
	return name != nullptr ? name : "";
}

bool HasMailProgram()
{
	const GPtr<GAppInfo> program(g_app_info_get_default_for_uri_scheme("mailto"));
	return bool(program);
}
