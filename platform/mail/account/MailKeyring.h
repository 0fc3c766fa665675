// The password of a mail account: the desktop's Secret Service (through libsecret),
// keyed by server (MailServerKey) and user, and ~/.netrc (Netrc.h) as the fallback. Used by
// the mail service module only, so the program loads libsecret with its first mail.
// Nothing here prints a password; reasons name the server and the user at most.
#pragma once

#include <string>

#include "MailSettings.h"

// The schema's name, as the xdg:schema attribute of the keyring's items. Another
// tool stores a password Vexomat finds with
//   secret-tool store --label=... xdg:schema org.vexomat.Vexomat.Mail
//       server smtp://host:port user NAME
// (one command line).
extern const char* const kMailKeyringSchema;

// Whether a D-Bus session bus is there to ask (DBUS_SESSION_BUS_ADDRESS, or the
// bus socket in XDG_RUNTIME_DIR). Without one the keyring is not asked at all, so
// no bus is ever started on the user's behalf.
bool MailKeyringReachable();

// The password stored for (server, user). Returns false with *why when the keyring
// cannot be asked or holds none. The keyring may first ask the user to unlock it;
// the wait ends after seconds, or soon after stop (when given) returns true.
bool MailKeyringLookup(const std::string& server, const std::string& user,
	MailPassword* password, std::string* why, int seconds = 60, bool (*stop)() = nullptr);
// Stores (replaces) the password for (server, user) in the default collection.
bool MailKeyringStore(const std::string& server, const std::string& user,
	const MailPassword& password, std::string* reason);
// Removes it; true also when there was none.
bool MailKeyringClear(const std::string& server, const std::string& user,
	std::string* reason);

// Fills settings->credentials for an SMTP send whose URL holds no login: the
// keyring's password when User is set and one is stored, else ~/.netrc's entry
// for the server (and for User, when set), which also gives the login when User
// is not set. Nothing found leaves the password empty and says why in the note.
// The keyring is given the send's time-out and stop.
void FindMailCredentials(MailSettings* settings, bool (*stop)() = nullptr);
