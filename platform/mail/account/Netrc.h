// ~/.netrc, the file where a login for a server may wait (one line of it:
// "machine mail.example.org login jane password secret"): read the way curl and
// ftp read it, but only when it is a plain file of this user that group and others
// can neither read nor change, within a bound and without waiting on it. The mail
// kit reads it itself, so that a login named in the settings finds its password
// there too.
#pragma once

#include <string>

#include "MailSettings.h"

// The text of ~/.netrc when it may be used. False with *why when it is there and
// may not (empty *why: there is no ~/.netrc).
bool ReadPrivateNetrc(std::string* text, std::string* why);

struct NetrcLogin {
	std::string login;
	MailPassword password;
};

// The entry of text for host (case does not matter) and, when user is given, that
// login; without a machine entry the "default" one counts. False when none fits.
bool FindNetrcLogin(const std::string& text, const std::string& host, const std::string& user,
	NetrcLogin* found);
