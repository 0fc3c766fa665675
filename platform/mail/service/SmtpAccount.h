// What an SMTP transfer takes from the account beyond the URL: the login (the
// keyring's password or ~/.netrc's, as FindMailCredentials found it) and the trust in the server's certificate: CAFile's CAs
// beside the system's, or exactly one pinned key. Also learns the key of a server
// whose certificate nothing trusts, so that a reason can offer to pin it.
#pragma once

#include <curl/curl.h>

#include <string>

#include "MailSettings.h"

// Sets the login and the trust options on easy; curl never reads ~/.netrc itself.
// With a CAFile or a PinnedKey the transfer must use TLS, also on loopback.
// Returns false with *reason when CAFile or the system's CAs cannot be read (not
// plain files, or beyond their bound: BoundedFile.h).
bool SetSmtpAccountOptions(CURL* easy, const MailSettings& settings, std::string* reason);

// A server's certificate as a person checks it and as PinnedKey trusts it.
struct ServerKey {
	std::string fingerprint;	// SHA-256 of the certificate, "AB:CD:..."
	std::string pin;	// sha256//BASE64 of its public key
};

// Connects to url once more without verifying the certificate, to read it; the
// handshake is ended by a pin that matches nothing, so no command after STARTTLS,
// no login and no message is sent. Returns false when no certificate was seen.
bool ProbeServerKey(const std::string& url, const MailSettings& settings, ServerKey* key);

// The words after curl's for a certificate nothing trusts (or whose key is not the
// pinned one); probes the server for
// its key, which the calling thread can then take with TakeUntrustedKey.
std::string ExplainUntrustedServer(const std::string& url, const MailSettings& settings);
bool TakeUntrustedKey(ServerKey* key);

// The pin and fingerprint of a certificate in DER form; false when it does not parse.
bool ServerKeyOfCertificate(const std::string& der, ServerKey* key);
