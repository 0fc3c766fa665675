/*
 * Finds, stores and clears mail passwords through libsecret, and completes the login for an SMTP
 * send. FindMailCredentials turns the URL into a server key, asks the keyring when a user is
 * known, then falls back to ~/.netrc. Lookup, store and clear share one schema and the same server
 * and user attributes, so an item is found only under the exact key it was stored with.
 */
#include "MailKeyring.h"

#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>


#include "GLibOwners.h"
#include "Netrc.h"

const char* const kMailKeyringSchema = "org.vexomat.Vexomat.Mail";

namespace {

const SecretSchema* Schema()
{
	// SECRET_SCHEMA_NONE makes libsecret match the schema's name as well as the attributes; the
	// entry with a null name ends the list.
	static const SecretSchema kSchema = {
		kMailKeyringSchema,
		SECRET_SCHEMA_NONE,
		{
			{"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
			{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
			{nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
		},
		0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	};
	return &kSchema;
}

}	// namespace

bool MailKeyringReachable()
{
	const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != nullptr && *address != '\0')
		return true;
	const char* runtime = std::getenv("XDG_RUNTIME_DIR");
	if (runtime == nullptr || *runtime == '\0')
		return false;
	struct stat bus{};
	return stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

bool MailKeyringLookup(const std::string& server, const std::string& user,
	MailPassword* password, std::string* why, int seconds, bool (*stop)())
{
	if (!MailKeyringReachable()) {
		*why = "no keyring (no D-Bus session)";
		return false;
	}
	// The lookup waits on D-Bus (and perhaps on the user, to unlock the keyring);
	// a watcher cancels it on time-out or stop.
	const GPtr<GCancellable> cancellable(g_cancellable_new());
	std::mutex lock;
	std::condition_variable wake;
	bool finished = false;
	// The watcher calls stop on its own thread, so stop must be callable from there. It holds the
	// locals by reference and has to end before they do.
	std::thread watcher([&] {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		std::unique_lock<std::mutex> hold(lock);
		while (!finished) {
			if ((stop != nullptr && stop()) || std::chrono::steady_clock::now() >= deadline) {
				g_cancellable_cancel(cancellable.get());
				return;
			}
			// The wait releases the lock, so finished can be set meanwhile; waking every 100 ms
			// bounds how late a stop or the deadline is noticed.
			wake.wait_for(hold, std::chrono::milliseconds(100));
		}
	});
	GError* raw = nullptr;
	const Owned<gchar, secret_password_free> found(secret_password_lookup_sync(Schema(),
		cancellable.get(), &raw, "server", server.c_str(), "user", user.c_str(), nullptr));
	{
		const std::lock_guard<std::mutex> hold(lock);
		finished = true;
	}
	wake.notify_all();
	// Joined before any return below, since destroying a joinable std::thread ends the program.
	watcher.join();
	GErrorPtr error(raw);
	// A null result without an error means no item matched; a failed or cancelled lookup sets the
	// error.
	if (!found) {
		*why = error ? "the keyring could not be asked: " + std::string(error->message)
			: "the keyring holds no password for " + user + " at " + server;
		return false;
	}
	*password = MailPassword(found.get());
	return true;
}

bool MailKeyringStore(const std::string& server, const std::string& user,
	const MailPassword& password, std::string* reason)
{
	if (!MailKeyringReachable()) {
		*reason = "there is no keyring to keep the password in (no D-Bus session)";
		return false;
	}
	const std::string label = "Vexomat mail: " + user + " at " + server;
	GError* raw = nullptr;
	const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT,
		label.c_str(), password.Text(), nullptr, &raw,
		"server", server.c_str(), "user", user.c_str(), nullptr);
	GErrorPtr error(raw);
	// The store can fail without setting an error, so the reason has a text for that case too.
	if (!stored) {
		*reason = "the keyring did not keep the password: "
			+ std::string(error ? error->message : "refused");
		return false;
	}
	return true;
}

bool MailKeyringClear(const std::string& server, const std::string& user,
	std::string* reason)
{
	if (!MailKeyringReachable()) {
		*reason = "there is no keyring (no D-Bus session)";
		return false;
	}
	GError* raw = nullptr;
	// The result is ignored because false also means that no item matched; only the error tells a
	// failure.
	secret_password_clear_sync(Schema(), nullptr, &raw,
		"server", server.c_str(), "user", user.c_str(), nullptr);
	GErrorPtr error(raw);
	if (error) {
		*reason = "the keyring could not be asked: " + std::string(error->message);
		return false;
	}
	return true;
}

namespace {

// "smtp://user:pw@host": a login in the URL itself, which curl takes as it is.
bool UrlHoldsLogin(const std::string& url)
{
	const std::size_t start = url.find("://");
	if (start == std::string::npos)
		return false;
	const std::size_t end = url.find_first_of("/?#", start + 3);
	return url.substr(start + 3, end == std::string::npos ? end : end - start - 3).find('@')
		!= std::string::npos;
}

// The host of a server key (MailServerKey), without brackets.
std::string HostOf(const std::string& server)
{
	const std::size_t start = server.find("://");
	const std::size_t colon = server.rfind(':');
	if (start == std::string::npos || colon <= start + 3)
		return {};
	std::string host = server.substr(start + 3, colon - start - 3);
	if (host.size() > 2 && host.front() == '[' && host.back() == ']')
		host = host.substr(1, host.size() - 2);
	return host;
}

// The login ~/.netrc holds for the server (and for User, when set).
bool NetrcLoginFor(const std::string& server, MailCredentials* credentials, std::string* note)
{
	std::string text;
	if (!ReadPrivateNetrc(&text, note))
		return false;
	NetrcLogin login;
	const bool found = FindNetrcLogin(text, HostOf(server), credentials->user, &login);
	// Wiped before the result is looked at, so the file's text is cleared whether or not an entry
	// was found.
	explicit_bzero(text.data(), text.size());
	if (!found)
		return false;
	credentials->user = login.login;
	credentials->password = login.password;
	return true;
}

}	// namespace

void FindMailCredentials(MailSettings* settings, bool (*stop)())
{
	MailCredentials& credentials = settings->credentials;
	const std::string server = MailServerKey(settings->smtpUrl);
	// A password already set, a URL that gives no server key and a login in the URL each end the
	// search before anything is asked.
	if (!credentials.password.Empty() || server.empty() || UrlHoldsLogin(settings->smtpUrl))
		return;
	std::string keyringNote;
	if (!credentials.user.empty() && MailKeyringLookup(server, credentials.user,
			&credentials.password, &keyringNote, settings->timeout, stop))
		return;
	std::string netrcNote;
	if (NetrcLoginFor(server, &credentials, &netrcNote))
		return;
	credentials.note = netrcNote;
	if (!keyringNote.empty() && !netrcNote.empty())
		credentials.note += "; " + keyringNote;
}
