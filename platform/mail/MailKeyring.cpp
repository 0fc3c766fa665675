/*
 * Keeps mail passwords in the desktop's keyring through libsecret and picks the credentials for a
 * send. Lookup, store and clear name an item by the same server and user attributes, so all three
 * need the same server key to meet the same item. Each asks mail_keyring_reachable first.
 * find_mail_credentials leaves a password already in the settings alone, then tries the keyring,
 * then a private ~/.netrc.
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

#include <HomeDirectory.h>

#include "GLibOwners.h"

// Libsecret matches the schema name along with the attributes, so after a change here passwords
// already stored would no longer be found.
const char* const kMailKeyringSchema = "org.vexomat.Vexomat.Mail";

namespace {

const SecretSchema* schema()
{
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

// Only looks for signs of a session bus and connects to nothing: a set address is taken at its
// word, otherwise a socket must exist, such as /run/user/1000/bus.
bool mail_keyring_reachable()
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

bool mail_keyring_lookup(const std::string& server, const std::string& user,
	MailPassword* password, std::string* why, int seconds, bool (*stop)())
{
	if (!mail_keyring_reachable()) {
		*why = "no keyring (no D-Bus session)";
		return false;
	}
	// The lookup waits on D-Bus (and perhaps on the user, to unlock the keyring);
	// a watcher cancels it on time-out or stop.
	std::unique_ptr<GCancellable, void (*)(gpointer)> cancellable(g_cancellable_new(),
		g_object_unref);
	std::mutex lock;
	std::condition_variable wake;
	bool finished = false;
	// The watcher uses this function's locals by reference, so every way out after this point has
	// to pass the join below.
	std::thread watcher([&] {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		std::unique_lock<std::mutex> hold(lock);
		while (!finished) {
			// Looked at about every 100 ms, which bounds how late a stop is noticed; a null stop
			// leaves only the deadline.
			if ((stop != nullptr && stop()) || std::chrono::steady_clock::now() >= deadline) {
				g_cancellable_cancel(cancellable.get());
				return;
			}
			wake.wait_for(hold, std::chrono::milliseconds(100));
		}
	});
	GError* raw = nullptr;
	gchar* found = secret_password_lookup_sync(schema(), cancellable.get(), &raw,
		"server", server.c_str(), "user", user.c_str(), nullptr);
	{
		const std::lock_guard<std::mutex> hold(lock);
		finished = true;
	}
	wake.notify_all();
	watcher.join();
	// Takes over the GError. No password and no error means that the keyring answered but has no
	// such item.
	GErrorPtr error(raw);
	if (found == nullptr) {
		*why = error ? "the keyring could not be asked: " + std::string(error->message)
			: "the keyring holds no password for " + user + " at " + server;
		return false;
	}
	*password = MailPassword(found);
	// Wipes the memory before freeing it, which g_free would not do.
	secret_password_free(found);
	return true;
}

bool mail_keyring_store(const std::string& server, const std::string& user,
	const MailPassword& password, std::string* reason)
{
	if (!mail_keyring_reachable()) {
		*reason = "there is no keyring to keep the password in (no D-Bus session)";
		return false;
	}
	const std::string label = "Vexomat mail: " + user + " at " + server;
	GError* raw = nullptr;
	// An item with the same server and user is updated, not doubled. Without a cancellable this
	// waits as long as the keyring takes, unlike the lookup.
	const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
		label.c_str(), password.Text(), nullptr, &raw,
		"server", server.c_str(), "user", user.c_str(), nullptr);
	GErrorPtr error(raw);
	if (!stored) {
		*reason = "the keyring did not keep the password: "
			+ std::string(error ? error->message : "refused");
		return false;
	}
	return true;
}

bool mail_keyring_clear(const std::string& server, const std::string& user,
	std::string* reason)
{
	if (!mail_keyring_reachable()) {
		*reason = "there is no keyring (no D-Bus session)";
		return false;
	}
	GError* raw = nullptr;
	secret_password_clear_sync(schema(), nullptr, &raw,
		"server", server.c_str(), "user", user.c_str(), nullptr);
	GErrorPtr error(raw);
	// Judged by the error, not by the call's result, which is also false when nothing matched:
	// clearing an absent password succeeds.
	if (error) {
		*reason = "the keyring could not be asked: " + std::string(error->message);
		return false;
	}
	return true;
}

std::string usable_netrc(std::string* why)
{
	why->clear();
	const std::string base = home_directory();
	if (base.empty())
		return {};
	const std::string path = base + "/.netrc";
	struct stat info{};
	// lstat judges a link itself, so a linked ~/.netrc is refused below. A missing file leaves
	// *why empty, as it is no problem to tell of.
	if (lstat(path.c_str(), &info) != 0)
		return {};
	if (!S_ISREG(info.st_mode)) {
		*why = "~/.netrc was not used: it is not a plain file";
		return {};
	}
	if (info.st_uid != geteuid()) {
		*why = "~/.netrc was not used: it belongs to another user";
		return {};
	}
	// Mode 0640 leaves 0040 here and is refused; 0600 leaves 0.
	if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
		*why = "~/.netrc was not used: group or others may read or change it "
			"(chmod 600 ~/.netrc)";
		return {};
	}
	return path;
}

void find_mail_credentials(MailSettings* settings, bool (*stop)())
{
	MailCredentials& credentials = settings->credentials;
	std::string keyringNote;
	if (!credentials.user.empty() && credentials.password.Empty()) {
		const std::string server = mail_server_key(settings->smtpUrl);
		if (!server.empty())
			mail_keyring_lookup(server, credentials.user, &credentials.password, &keyringNote,
				settings->timeout, stop);
	}
	if (!credentials.password.Empty())
		return;
	std::string netrcNote;
	credentials.netrcFile = usable_netrc(&netrcNote);
	credentials.note = netrcNote;
	// The keyring's reason matters only when ~/.netrc cannot serve either; it then follows the
	// file's own, if there is one.
	if (!keyringNote.empty() && credentials.netrcFile.empty())
		credentials.note += (credentials.note.empty() ? "" : "; ") + keyringNote;
}
