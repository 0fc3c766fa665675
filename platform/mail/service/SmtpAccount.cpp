/*
 * Puts an account's login and certificate trust on a curl handle, and identifies a server whose
 * certificate was not accepted. ExplainUntrustedServer runs a second, short connection through
 * ProbeServerKey, which passes the certificate curl recorded to ServerKeyOfCertificate for its pin
 * and fingerprint. The result waits in a map under the calling thread's id, guarded by a mutex, so
 * TakeUntrustedKey must run on the same thread. The certificate is walked with a small DER reader
 * that checks lengths against the data before using them.
 */
#include "SmtpAccount.h"

#include <glib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "BoundedFile.h"
#include "GLibOwners.h"
#include "MailHost.h"
#include "MailTransport.h"

namespace {

// CAFile and the system's CAs: PEM bundles, far below this.
constexpr std::size_t kCaFileBound = 4 * kMiB;
constexpr std::size_t kSystemCaBound = 16 * kMiB;

// One DER element at data[*at]: its tag, and where its content starts and ends.
// Lengths of up to four bytes, as certificates use.
bool ReadElement(const std::string& der, std::size_t* at, unsigned char* tag,
	std::size_t* start, std::size_t* end)
{
	std::size_t i = *at;
	if (i + 2 > der.size())
		return false;
	*tag = (unsigned char)der[i++];
	std::size_t length = (unsigned char)der[i++];
	// The high bit marks the long form, where the low seven bits count the length bytes that
	// follow. For 82 01 0A that is two bytes, giving 0x010A = 266. A count of zero is the
	// indefinite form, which DER does not allow.
	if (length & 0x80) {
		const std::size_t bytes = length & 0x7F;
		if (bytes == 0 || bytes > 4 || i + bytes > der.size())
			return false;
		length = 0;
		for (std::size_t b = 0; b < bytes; b++)
			length = (length << 8) | (unsigned char)der[i++];
	}
	// Compared by subtraction, since i + length could wrap where size_t is narrow; i is at most
	// the size here, so the difference cannot go below zero.
	if (length > der.size() - i)
		return false;
	*start = i;
	*end = i + length;
	*at = *end;
	return true;
}

// Returns the 32 raw digest bytes, not hex text: the pin encodes them as base64 and the
// fingerprint as hex pairs.
std::string Sha256(const std::string& bytes)
{
	const GChecksumPtr checksum(g_checksum_new(G_CHECKSUM_SHA256));
	g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
	guint8 digest[32];
	gsize length = sizeof digest;
	g_checksum_get_digest(checksum.get(), digest, &length);
	return std::string(reinterpret_cast<const char*>(digest), length);
}

// The last untrusted server key each thread met (no thread_local: see the
// captures in MailServiceModule.cpp).
std::mutex sUntrustedLock;
std::map<std::thread::id, ServerKey> sUntrustedKeys;

// curl aborts a transfer when this returns anything but zero, which is how a cancelled send also
// ends the probe.
int StopWhenCancelled(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	return SendCancelled() ? 1 : 0;
}

}	// namespace

bool ServerKeyOfCertificate(const std::string& der, ServerKey* key)
{
	// Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version OPTIONAL,
	// serialNumber, signature, issuer, validity, subject, subjectPublicKeyInfo, ...
	std::size_t at = 0, start = 0, end = 0;
	unsigned char tag = 0;
	if (!ReadElement(der, &at, &tag, &start, &end) || tag != 0x30)
		return false;
	// ReadElement leaves at behind the element; setting it back to the content's start steps into
	// the sequence instead of over it.
	at = start;
	if (!ReadElement(der, &at, &tag, &start, &end) || tag != 0x30)
		return false;
	at = start;
	const std::size_t tbsEnd = end;
	auto next = [&] { return at < tbsEnd && ReadElement(der, &at, &tag, &start, &end); };
	if (!next())	// the version, or the serial number when there is no version
		return false;
	// 0xA0 is the tag of the optional [0] version, so one more read reaches the serial number.
	// Without a version, the read above has already consumed the serial number.
	if (tag == 0xA0 && !next())
		return false;
	for (int skipped = 0; skipped < 4; skipped++) {	// signature, issuer, validity, subject
		if (!next())
			return false;
	}
	// Remembers where the tag byte stands, because ReadElement reports only the content's bounds.
	// The pin is a hash over the whole subjectPublicKeyInfo, tag and length included; hashing the
	// content alone would give a pin curl never matches.
	const std::size_t element = at;
	if (!next() || tag != 0x30)
		return false;
	const std::string spki = der.substr(element, end - element);
	const std::string keyDigest = Sha256(spki);
	GText base64(g_base64_encode(reinterpret_cast<const guchar*>(keyDigest.data()),
		keyDigest.size()));
	key->pin = std::string("sha256//") + base64.get();

	const std::string certificateDigest = Sha256(der);
	key->fingerprint.clear();
	// Two digits a byte with colons between: 0x0A, 0xFF becomes "0A:FF". The full digest gives 95
	// characters.
	for (const unsigned char byte : certificateDigest) {
		char hex[4];
		std::snprintf(hex, sizeof hex, "%02X", byte);
		key->fingerprint += (key->fingerprint.empty() ? "" : ":") + std::string(hex);
	}
	return true;
}

bool SetSmtpAccountOptions(CURL* easy, const MailSettings& settings, std::string* reason)
{
	// The kit has read ~/.netrc itself (Netrc.h); curl never does. A user without a
	// password is no login at all: a server that wants one says so (530).
	const MailCredentials& credentials = settings.credentials;
	curl_easy_setopt(easy, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
	if (!credentials.password.Empty()) {
		curl_easy_setopt(easy, CURLOPT_USERNAME, credentials.user.c_str());
		curl_easy_setopt(easy, CURLOPT_PASSWORD, credentials.password.Text());
	}

	// SendBySmtp calls this after its own options, so this setting replaces the looser
	// CURLUSESSL_TRY it chooses for a loopback server.
	if (settings.RequiresTls())
		curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
	// A pinned key takes precedence: when both are set, CAFile is not even read.
	if (!settings.pinnedKey.empty()) {
		// Exactly that key is trusted, whoever signed its certificate and whatever
		// name it carries: that is how a self-signed server is trusted.
		curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
		curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
		curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, settings.pinnedKey.c_str());
	} else if (!settings.caFile.empty()) {
		// CURLOPT_CAINFO would replace the system's CAs; one bundle of both keeps them.
		std::string extra;
		std::string why;
		// A refused read fills why; a missing file leaves it empty, so the message for that case
		// is made here.
		if (ReadBoundedFile(settings.caFile, {"the CAFile " + settings.caFile, kCaFileBound},
				&extra, &why) != FileRead::Read) {
			*reason = why.empty() ? "the CAFile " + settings.caFile + " does not exist" : why;
			return false;
		}
		std::string system;
		char* systemPath = nullptr;
		// Only a refused system bundle is an error. If curl names no path or the file is missing,
		// system stays empty and the blob holds CAFile's certificates alone.
		if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemPath) == CURLE_OK
			&& systemPath != nullptr
			&& ReadBoundedFile(systemPath, {std::string("the system's CAs in ") + systemPath,
				kSystemCaBound}, &system, &why) == FileRead::Refused) {
			*reason = why;
			return false;
		}
		// The newline between the two keeps a last line without one from running into the next
		// BEGIN line, which would spoil that certificate.
		std::string bundle = system + "\n" + extra + "\n";
		// curl must copy the blob: bundle is gone at the end of this block, before the transfer
		// runs.
		curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_COPY};
		curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
	}
	return true;
}

bool ProbeServerKey(const std::string& url, const MailSettings& settings, ServerKey* key)
{
	std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
	if (!easy)
		return false;
	CURL* e = easy.get();
	// The probe comes on top of a transfer that has already failed, so it gets at most 15 seconds:
	// a timeout of 60 becomes 15, one of 5 stays 5.
	const long seconds = std::min(settings.timeout, 15);
	curl_easy_setopt(e, CURLOPT_URL, url.c_str());
	curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
	curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
	curl_easy_setopt(e, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
	curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
	curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
	curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
	curl_easy_setopt(e, CURLOPT_PINNEDPUBLICKEY,
		"sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
	// Makes curl keep the chain's details, including the PEM text read below.
	curl_easy_setopt(e, CURLOPT_CERTINFO, 1L);
	curl_easy_setopt(e, CURLOPT_TIMEOUT, seconds);
	curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, seconds);
	curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
	// curl calls the progress callback only while NOPROGRESS is off.
	curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
	curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, StopWhenCancelled);
	// The result is not looked at, as the handshake is meant to fail; what counts is whether a
	// certificate was recorded.
	curl_easy_perform(e);

	curl_certinfo* chain = nullptr;
	if (curl_easy_getinfo(e, CURLINFO_CERTINFO, &chain) != CURLE_OK || chain == nullptr
		|| chain->num_of_certs < 1)
		return false;
	// Entry 0 is the server's own certificate, with any issuers after it. Its fields are
	// "name:value" strings, and the PEM text is in the one named Cert.
	for (curl_slist* item = chain->certinfo[0]; item != nullptr; item = item->next) {
		const std::string field = item->data;
		if (field.rfind("Cert:", 0) != 0)
			continue;
		const std::size_t begin = field.find("-----BEGIN CERTIFICATE-----");
		const std::size_t end = field.find("-----END CERTIFICATE-----");
		if (begin == std::string::npos || end == std::string::npos || end < begin)
			return false;
		const std::size_t bodyStart = begin + std::string("-----BEGIN CERTIFICATE-----").size();
		const std::string base64 = field.substr(bodyStart, end - bodyStart);
		gsize length = 0;
		// GLib's decoder skips the line breaks inside the PEM body, so they need not be removed
		// first.
		const GBytesText der(g_base64_decode(base64.c_str(), &length));
		return ServerKeyOfCertificate(
			std::string(reinterpret_cast<const char*>(der.get()), length), key);
	}
	return false;
}

std::string ExplainUntrustedServer(const std::string& url, const MailSettings& settings)
{
	ServerKey key;
	if (!ProbeServerKey(url, settings, &key))
		return "; set CAFile to the CA that signed the server's certificate";
	{
		// Locked only for the store, after the probe, so that a slow server does not hold up other
		// threads.
		const std::lock_guard<std::mutex> hold(sUntrustedLock);
		sUntrustedKeys[std::this_thread::get_id()] = key;
	}
	return "; the server's certificate has the SHA-256 fingerprint " + key.fingerprint
		+ ": if that is your server's, trust it with PinnedKey=" + key.pin
		+ ", or set CAFile to the CA that signed it";
}

bool TakeUntrustedKey(ServerKey* key)
{
	const std::lock_guard<std::mutex> hold(sUntrustedLock);
	const auto found = sUntrustedKeys.find(std::this_thread::get_id());
	if (found == sUntrustedKeys.end())
		return false;
	*key = found->second;
	// A key is handed out once: a second call on this thread returns false until another probe
	// succeeds.
	sUntrustedKeys.erase(found);
	return true;
}
