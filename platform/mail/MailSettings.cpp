/*
 * Turns the [Mail] group of a settings file, together with a few environment variables, into the
 * settings a send runs with, and writes that group back. One table ties each key to its account
 * field and its check; loading, checking and saving all go through it and so agree on the keys.
 * Resolve loads the default file, lets non-empty variables override it and gives settings only if
 * no error was found, while FromAccount checks and converts an account already in memory. Problems
 * are gathered as sentences in a list the caller owns.
 */
#include "MailSettings.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <HomeDirectory.h>

#include "GLibOwners.h"

namespace {

constexpr const char* kGroup = "Mail";

// These deleters let unique_ptr release GLib's objects on the early returns too.
struct KeyFileFree {
	void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct UriFree {
	void operator()(GUri* uri) const { g_uri_unref(uri); }
};

// Unset and empty both come back as an empty string, so callers need only test empty().
std::string variable(const char* name)
{
	const char* value = std::getenv(name);
	return value != nullptr ? std::string(value) : std::string();
}

// Bytes are compared unsigned: in a signed char, UTF-8 bytes from 0x80 up would be negative and
// count as below 0x20.
bool has_control(const std::string& text)
{
	return std::any_of(text.begin(), text.end(),
		[](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// A shown value: at most 60 bytes, control characters as '?'.
std::string shown(const std::string& value)
{
	std::string text = value.substr(0, 60);
	for (char& c : text) {
		if ((unsigned char)c < 0x20 || c == 0x7F)
			c = '?';
	}
	// The dots stand only for cut text: 61 bytes give 60 and the dots, 60 bytes are shown whole.
	return "\"" + text + (value.size() > 60 ? "...\"" : "\"");
}

// Where a key's value came from, as a reason starts: "FILE: Key" or "VARIABLE".
std::string place(const std::string& path, const char* key)
{
	return path + ": " + key;
}

// Only a leading "~/" is replaced, and its slash is kept: ~/ca.pem becomes the home directory plus
// /ca.pem. An empty string comes back empty, which settings_of_checked relies on for an unset
// CAFile.
std::string expand_home(const std::string& path)
{
	if (path.rfind("~/", 0) == 0)
		return home_directory() + path.substr(1);
	return path;
}

// The checks of each key's value; where names the file and key (or the variable).
// Each returns an empty string when the value is good, else what is wrong.

std::string check_server(const std::string& value)
{
	// An unset key is an empty field, so empty passes here and in the other checks; Check can then
	// run over a whole account, however little of it is filled in.
	if (value.empty())
		return {};
	if (has_control(value))
		return "holds a control character";
	GError* raw = nullptr;
	std::unique_ptr<GUri, UriFree> uri(g_uri_parse(value.c_str(), G_URI_FLAGS_NONE, &raw));
	// Built only after the parse, since that is what sets raw.
	GErrorPtr error(raw);
	if (!uri)
		return "is not a URL; write smtp://host:port (STARTTLS) or smtps://host:port (TLS)";
	// The sentences below repeat no more of the value than its scheme, because a URL refused for
	// holding a password must not be quoted.
	const std::string scheme = g_uri_get_scheme(uri.get());
	if (scheme != "smtp" && scheme != "smtps")
		return "must start with smtp:// (STARTTLS) or smtps:// (TLS), not " + scheme + "://";
	const char* host = g_uri_get_host(uri.get());
	if (host == nullptr || *host == '\0')
		return "names no host; write " + scheme + "://host:port";
	if (g_uri_get_userinfo(uri.get()) != nullptr)
		return "must not hold a user name or password (the user goes in User, the "
			"password in the keyring)";
	if (g_uri_get_query(uri.get()) != nullptr || g_uri_get_fragment(uri.get()) != nullptr)
		return "must not have a query or a fragment";
	return {};
}

std::string check_from(const std::string& value)
{
	if (value.empty())
		return {};
	if (has_control(value))
		return "holds a line break or another control character";
	// The last '@' needs text on both sides: "a@b" passes, "@b" has it at 0, and "a@" has it at 1
	// with nothing after it (1 + 1 >= 2).
	const std::size_t at = value.rfind('@');
	if (at == std::string::npos || at == 0 || at + 1 >= value.size())
		return "is not an address (name@domain, with or without a name: Name <name@domain>)";
	return {};
}

std::string check_user(const std::string& value)
{
	if (has_control(value))
		return "holds a control character";
	return {};
}

std::string check_timeout(const std::string& value)
{
	if (value.empty())
		return {};
	int seconds = 0;
	// Uses the parser that later converts the value, so what passes here is sure to convert.
	if (!MailSettings::ParseTimeout(value, &seconds)) {
		return shown(value) + " is not a whole number of seconds from 1 to "
			+ std::to_string(MailSettings::kLongestTimeout);
	}
	return {};
}

// A path may start with "~/"; *path is then the expanded one.
std::string check_absolute_path(const std::string& value, std::string* path)
{
	if (has_control(value))
		return "holds a control character";
	*path = expand_home(value);
	// front() needs a non-empty string; both callers return before this call when the value is
	// empty.
	if (path->front() != '/')
		return shown(value) + " is not an absolute path";
	return {};
}

// Looks only at the form of the path, not at the program itself, unlike check_ca_file, which opens
// its file.
std::string check_sendmail(const std::string& value)
{
	if (value.empty())
		return {};
	std::string path;
	return check_absolute_path(value, &path);
}

// Reads the file at each check, so an account that passed once can fail later, in Load as well as
// Save, when the certificate file has gone or changed.
std::string check_ca_file(const std::string& value)
{
	if (value.empty())
		return {};
	std::string path;
	if (std::string what = check_absolute_path(value, &path); !what.empty())
		return what;
	gchar* contents = nullptr;
	gsize length = 0;
	GError* raw = nullptr;
	if (!g_file_get_contents(path.c_str(), &contents, &length, &raw)) {
		GErrorPtr error(raw);
		return "cannot be read: " + std::string(error->message);
	}
	GText text(contents);
	// The explicit length lets the search go on past a NUL byte. Only the marker is looked for;
	// the certificate is not parsed.
	if (std::string_view(contents, length).find("-----BEGIN CERTIFICATE-----")
		== std::string_view::npos)
		return path + " holds no PEM certificate";
	return {};
}

std::string check_pinned_key(const std::string& value)
{
	if (value.empty())
		return {};
	const std::string form = "must be sha256// followed by the base64 of the key's SHA-256 "
		"(44 characters), several separated by ';'";
	std::size_t start = 0;
	// With "<=" a trailing ';' yields one more, empty pin, which is refused. Without one, end is
	// the size and start becomes size + 1, which ends the loop.
	while (start <= value.size()) {
		std::size_t end = value.find(';', start);
		if (end == std::string::npos)
			end = value.size();
		const std::string pin = value.substr(start, end - start);
		// 32 bytes make 44 base64 characters: ten groups of four for 30 bytes, then three
		// characters and one '=' for the last two. The fixed size also keeps end() - 1 and back()
		// below valid.
		if (pin.rfind("sha256//", 0) != 0 || pin.size() != 8 + 44)
			return form;
		const std::string base64 = pin.substr(8);
		if (!std::all_of(base64.begin(), base64.end() - 1,
				[](unsigned char c) { return std::isalnum(c) || c == '+' || c == '/'; })
			|| base64.back() != '=')
			return form;
		gsize decoded = 0;
		GText bytes(reinterpret_cast<char*>(g_base64_decode(base64.c_str(), &decoded)));
		if (decoded != 32)
			return form;
		start = end + 1;
	}
	return {};
}

// field is a pointer to member, so one loop can read or set the matching string of whichever
// account it is given.
struct Key {
	const char* name;
	std::string MailAccount::*field;
	std::string (*check)(const std::string&);
};

// The row order is also the order of the saved keys, of Check's errors and of the names in
// known_keys. A new row is loaded, checked and saved without further code, but settings_of_checked
// must copy its field too.
const Key kKeys[] = {
	{"Server", &MailAccount::server, check_server},
	{"From", &MailAccount::from, check_from},
	{"User", &MailAccount::user, check_user},
	{"Timeout", &MailAccount::timeout, check_timeout},
	{"Sendmail", &MailAccount::sendmail, check_sendmail},
	{"CAFile", &MailAccount::caFile, check_ca_file},
	{"PinnedKey", &MailAccount::pinnedKey, check_pinned_key},
};

std::string known_keys()
{
	std::string names;
	for (const Key& key : kKeys)
		names += std::string(names.empty() ? "" : ", ") + key.name;
	return names;
}

std::string join(const std::vector<MailSettingError>& errors)
{
	std::string text;
	for (const MailSettingError& error : errors)
		text += (text.empty() ? "" : "; ") + error.what;
	return text;
}

// write may take only part of the data, so the loop moves on by what was taken and retries after a
// signal. A result of 0 counts as failure, or the loop could spin forever.
bool write_all(int fd, const char* data, std::size_t size)
{
	while (size > 0) {
		const ssize_t n = write(fd, data, size);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		data += n;
		size -= std::size_t(n);
	}
	return true;
}

// The settings an account gives once it has passed MailSettingsFile::Check.
MailSettings settings_of_checked(const MailAccount& account, const std::string& path)
{
	MailSettings result;
	result.smtpUrl = account.server;
	result.from = account.from;
	result.fromSource = place(path, "From");
	// An empty timeout leaves the default MailSettings starts with. The result is not tested
	// because check_timeout has accepted the same text.
	if (!account.timeout.empty())
		MailSettings::ParseTimeout(account.timeout, &result.timeout);
	result.sendmail = account.sendmail.empty() ? "/usr/sbin/sendmail"
		: expand_home(account.sendmail);
	result.caFile = expand_home(account.caFile);
	result.pinnedKey = account.pinnedKey;
	result.credentials.user = account.user;
	return result;
}

}	// namespace

// A relative XDG_CONFIG_HOME is treated like an unset one; /cfg gives /cfg/vexomat/mail.conf.
std::string MailSettingsFile::DefaultPath()
{
	std::string config = variable("XDG_CONFIG_HOME");
	if (config.empty() || config.front() != '/')
		config = home_directory() + "/.config";
	return config + "/vexomat/mail.conf";
}

// A missing file or one without [Mail] is good and leaves the account empty. Otherwise the result
// tells whether this call added errors, so the list may already hold some. On false the account
// may be partly filled.
bool MailSettingsFile::Load(const std::string& path, MailAccount* account,
	std::vector<MailSettingError>* errors)
{
	*account = MailAccount();
	const std::size_t before = errors->size();
	std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
	GError* raw = nullptr;
	if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &raw)) {
		GErrorPtr error(raw);
		if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT))
			return true;
		errors->push_back({"", path + ": cannot be read: " + error->message});
		return false;
	}
	if (!g_key_file_has_group(file.get(), kGroup))
		return true;

	gsize count = 0;
	std::unique_ptr<char*, void (*)(char**)> keys(
		g_key_file_get_keys(file.get(), kGroup, &count, nullptr), g_strfreev);
	for (gsize i = 0; keys && i < count; i++) {
		const std::string name = keys.get()[i];
		// Names must match exactly, so "server" is unknown; the password hint below ignores case.
		const Key* key = std::find_if(std::begin(kKeys), std::end(kKeys),
			[&](const Key& k) { return name == k.name; });
		if (key == std::end(kKeys)) {
			std::string what = path + ": [Mail] " + shown(name) + " is not a key of its own";
			if (g_ascii_strcasecmp(name.c_str(), "Password") == 0)
				what += "; a password is never kept in this file: it goes in the keyring";
			else
				what += " (the keys are " + known_keys() + ")";
			errors->push_back({name, what});
			continue;
		}
		GError* valueError = nullptr;
		GText value(g_key_file_get_string(file.get(), kGroup, key->name, &valueError));
		if (!value) {
			GErrorPtr error(valueError);
			errors->push_back({key->name, place(path, key->name) + " cannot be read: "
				+ error->message});
			continue;
		}
		account->*(key->field) = value.get();
	}
	// A key that could not be read left its field empty, which passes its check, so it is not
	// reported twice.
	Check(*account, path, errors);
	return errors->size() == before;
}

bool MailSettingsFile::Check(const MailAccount& account, const std::string& path,
	std::vector<MailSettingError>* errors)
{
	const std::size_t before = errors->size();
	for (const Key& key : kKeys) {
		const std::string what = key.check(account.*(key.field));
		if (!what.empty())
			errors->push_back({key.name, place(path, key.name) + " " + what});
	}
	return errors->size() == before;
}

// The new text goes to a temporary file that is synced and then renamed over path, so a failure
// before the rename leaves the old file as it was.
bool MailSettingsFile::Save(const std::string& path, const MailAccount& account,
	std::vector<MailSettingError>* errors)
{
	if (!Check(account, path, errors))
		return false;
	auto fail = [&](const std::string& what) {
		errors->push_back({"", path + ": " + what});
		return false;
	};

	// Keep what else an existing file holds: other groups, comments.
	std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
	GError* raw = nullptr;
	// Only a missing file may start from nothing. Any other error stops the save, since writing on
	// would lose the groups that could not be read.
	if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &raw)) {
		GErrorPtr error(raw);
		if (!g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT))
			return fail(std::string("cannot be read to update it: ") + error->message);
	}
	// [Mail] is written anew, so nothing else (a password someone typed in) stays.
	g_key_file_remove_group(file.get(), kGroup, nullptr);
	for (const Key& key : kKeys) {
		const std::string& value = account.*(key.field);
		if (!value.empty())
			g_key_file_set_string(file.get(), kGroup, key.name, value.c_str());
	}
	gsize length = 0;
	GText text(g_key_file_to_data(file.get(), &length, nullptr));

	const std::size_t slash = path.rfind('/');
	const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
	if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
		return fail("cannot create its folder: " + std::string(std::strerror(errno)));
	// It lies in the same folder because rename cannot cross file systems. mkostemp replaces the
	// X's in place, so temporary then holds the real name.
	std::string temporary = path + ".XXXXXX";
	const int fd = mkostemp(temporary.data(), O_CLOEXEC);
	if (fd < 0)
		return fail("cannot write a temporary file beside it: " + std::string(std::strerror(errno)));
	// The data must reach the disk before the rename, or a crash could leave the new name on an
	// incomplete file.
	const bool written = fchmod(fd, 0600) == 0 && write_all(fd, text.get(), length)
		&& fsync(fd) == 0;
	const int writeErrno = errno;
	if (close(fd) != 0 || !written) {
		unlink(temporary.c_str());
		return fail("cannot be written: " + std::string(std::strerror(writeErrno)));
	}
	if (rename(temporary.c_str(), path.c_str()) != 0) {
		// Kept before unlink, which may change errno.
		const int renameErrno = errno;
		unlink(temporary.c_str());
		return fail("cannot be replaced: " + std::string(std::strerror(renameErrno)));
	}
	// The rename itself lasts only once the folder is synced.
	const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (dir >= 0) {
		fsync(dir);
		close(dir);
	}
	return true;
}

// At most 9 digits keep value within a 32-bit long: "120" goes 1, 12, 120. Signs, spaces and "0"
// are refused, and *seconds is then left untouched.
bool MailSettings::ParseTimeout(const std::string& text, int* seconds)
{
	if (text.empty() || text.size() > 9)
		return false;
	long value = 0;
	for (const char c : text) {
		if (c < '0' || c > '9')
			return false;
		value = value * 10 + (c - '0');
	}
	if (value < 1 || value > kLongestTimeout)
		return false;
	*seconds = int(value);
	return true;
}

// Here and in Resolve, settings is written only on success and reason only on failure.
bool MailSettings::FromAccount(const MailAccount& account, const std::string& path,
	MailSettings* settings, std::string* reason)
{
	std::vector<MailSettingError> errors;
	if (!MailSettingsFile::Check(account, path, &errors)) {
		*reason = join(errors);
		return false;
	}
	*settings = settings_of_checked(account, path);
	return true;
}

bool MailSettings::Resolve(MailSettings* settings, std::string* reason)
{
	const std::string path = MailSettingsFile::DefaultPath();
	MailAccount account;
	std::vector<MailSettingError> errors;
	// The result can be ignored: errors starts empty, and Load returns false only after adding to
	// it.
	MailSettingsFile::Load(path, &account, &errors);

	const std::string url = variable("VEXOMAT_SMTP_URL");
	const std::string from = variable("VEXOMAT_MAIL_FROM");
	const std::string timeout = variable("VEXOMAT_SMTP_TIMEOUT");
	const std::string sendmail = variable("VEXOMAT_SENDMAIL");
	if (!timeout.empty()) {
		if (const std::string what = check_timeout(timeout); !what.empty())
			errors.push_back({"", "VEXOMAT_SMTP_TIMEOUT " + what});
	}
	// An error in the file stops the send even where a variable would have replaced the bad value.
	if (!errors.empty()) {
		*reason = join(errors);
		return false;
	}

	// Load has checked the account already: every error it found stopped us above.
	MailSettings result = settings_of_checked(account, path);
	// The server's own keys are dropped when the variable names another server.
	if (!url.empty()) {
		if (mail_server_key(url) != mail_server_key(account.server)) {
			result.caFile.clear();
			result.pinnedKey.clear();
			result.credentials.user.clear();
		}
		result.smtpUrl = url;
	}
	if (!from.empty()) {
		result.from = from;
		result.fromSource = "VEXOMAT_MAIL_FROM";
	}
	if (!timeout.empty())
		ParseTimeout(timeout, &result.timeout);
	if (!sendmail.empty())
		result.sendmail = sendmail;
	*settings = std::move(result);
	return true;
}

std::string mail_server_key(const std::string& url)
{
	if (url.empty() || has_control(url))
		return {};
	GError* raw = nullptr;
	std::unique_ptr<GUri, UriFree> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &raw));
	GErrorPtr error(raw);
	if (!uri || g_uri_get_host(uri.get()) == nullptr)
		return {};
	const std::string scheme = g_uri_get_scheme(uri.get());
	if (scheme != "smtp" && scheme != "smtps")
		return {};
	GText host(g_ascii_strdown(g_uri_get_host(uri.get()), -1));
	int port = g_uri_get_port(uri.get());
	// GLib gives -1 when the URL names no port.
	if (port < 0)
		port = scheme == "smtp" ? 25 : 465;
	std::string hostText = host.get();
	if (hostText.find(':') != std::string::npos)
		hostText = "[" + hostText + "]";
	return scheme + "://" + hostText + ":" + std::to_string(port);
}
