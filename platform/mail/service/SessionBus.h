// The session bus as its clients find it, for the mail service's D-Bus calls
// (the desktop notification, the mail portal).
#pragma once

#include <string>

// The bus's address without starting one: DBUS_SESSION_BUS_ADDRESS, else the bus
// socket in the runtime folder. Empty when there is none.
std::string SessionBusAddress();
