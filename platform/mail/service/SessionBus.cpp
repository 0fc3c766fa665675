/*
 * Takes the session bus address from the environment, or builds one from the runtime folder once
 * stat shows a socket there; it connects to nothing.
 */
#include "SessionBus.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>

#include "GLibOwners.h"

std::string SessionBusAddress()
{
	const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != nullptr && *address != '\0')
		return address;
	const char* runtime = std::getenv("XDG_RUNTIME_DIR");
	if (runtime == nullptr || *runtime != '/')
		return {};
	const std::string socket = std::string(runtime) + "/bus";
	struct stat info{};
	if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
		return {};
	// Characters such as a comma or semicolon separate parts of a D-Bus address, so the path is
	// escaped.
	const GText escaped(g_dbus_address_escape_value(socket.c_str()));
	return std::string("unix:path=") + escaped.get();
}
