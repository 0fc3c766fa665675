/*
 * Reads, checks and saves the mail account's key file, and turns an account into the settings a
 * send uses. The table kKeys drives loading, checking, saving and ValueOf, so they agree on the
 * keys. Resolve is the path for a send: it loads the default file, lets environment variables
 * override it, and gives settings only when no error was found. SettingsOfChecked does no checking
 * of its own, so Check must have passed first. Save checks the account, keeps the file's other
 * lines and replaces the file in one step.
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

#include "BoundedFile.h"
#include "GLibOwners.h"
#include "MailReason.h"
#include "MailSettingsText.h"

namespace {

constexpr const char* kGroup = "Mail";

// The bounds of the files the account reads: far above any real one.
constexpr std::size_t kSettingsBound = kMiB;
constexpr std::size_t kCaFileBound = 4 * kMiB;
// A file of many bad keys gives their first reasons and a count of the rest.
constexpr std::size_t kMostErrorsListed = 10;

// An unset variable and an empty one look the same to the callers, and both mean no override.
std::string Variable(const char* name)
{
	const char* value = std::getenv(name);
	return value != nullptr ? std::string(value) : std::string();
}

bool HasControl(const std::string& text)
{
	// The bytes are taken as unsigned, since a UTF-8 byte of 0x80 or more could be negative as a
	// plain char and pass for a control character.
	return std::any_of(text.begin(), text.end(),
		[](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// Where a key's value came from, as a reason starts: "FILE: Key" or "VARIABLE".
std::string Place(const std::string& path, const char* key)
{
	return path + ": " + key;
}

std::string ExpandHome(const std::string& path)
{
	// Only a leading "~/" is expanded; "~name/file" comes back unchanged. substr(1) keeps the
	// slash, so with the home /home/a, "~/ca.pem" becomes /home/a/ca.pem.
	if (path.rfind("~/", 0) == 0)
		return home_directory() + path.substr(1);
	return path;
}

// The checks of each key's value; where names the file and key (or the variable).
// Each returns an empty string when the value is good, else what is wrong.

std::string CheckServer(const std::string& value)
{
	// An empty value means the key is not set, which is no error; the other checks follow the same
	// rule.
	if (value.empty())
		return {};
	if (HasControl(value))
		return "holds a control character";
	GError* raw = nullptr;
	GUriPtr uri(g_uri_parse(value.c_str(), G_URI_FLAGS_NONE, &raw));
	GErrorPtr error(raw);
	if (!uri)
		return "is not a URL; write smtp://host:port (STARTTLS) or smtps://host:port (TLS)";
	const std::string scheme = g_uri_get_scheme(uri.get());
	if (scheme != "smtp" && scheme != "smtps")
		return "must start with smtp:// (STARTTLS) or smtps:// (TLS), not " + scheme + "://";
	const char* host = g_uri_get_host(uri.get());
	if (host == nullptr || *host == '\0')
		return "names no host; write " + scheme + "://host:port";
	// Without a flag asking for a separate password, GLib gives user and password together as the
	// userinfo, so this one test covers both.
	if (g_uri_get_userinfo(uri.get()) != nullptr)
		return "must not hold a user name or password (the user goes in User, the "
			"password in the keyring)";
	if (g_uri_get_query(uri.get()) != nullptr || g_uri_get_fragment(uri.get()) != nullptr)
		return "must not have a query or a fragment";
	return {};
}

std::string CheckFrom(const std::string& value)
{
	if (value.empty())
		return {};
	if (HasControl(value))
		return "holds a line break or another control character";
	// The last @ is the one that counts, so a display name may hold another. This checks the rough
	// shape only: "a@b" passes, while "@b" and "a@" have nothing on one side and are refused.
	const std::size_t at = value.rfind('@');
	if (at == std::string::npos || at == 0 || at + 1 >= value.size())
		return "is not an address (name@domain, with or without a name: Name <name@domain>)";
	return {};
}

std::string CheckUser(const std::string& value)
{
	if (HasControl(value))
		return "holds a control character";
	return {};
}

std::string CheckTimeout(const std::string& value)
{
	if (value.empty())
		return {};
	int seconds = 0;
	if (!MailSettings::ParseTimeout(value, &seconds)) {
		return QuotedValue(value) + " is not a whole number of seconds from 1 to "
			+ std::to_string(MailSettings::kLongestTimeout);
	}
	return {};
}

// A path may start with "~/"; *path is then the expanded one.
std::string CheckAbsolutePath(const std::string& value, std::string* path)
{
	if (HasControl(value))
		return "holds a control character";
	*path = ExpandHome(value);
	// front() needs a path that is not empty; both callers return early on an empty value.
	if (path->front() != '/')
		return QuotedValue(value) + " is not an absolute path";
	return {};
}

std::string CheckSendmail(const std::string& value)
{
	if (value.empty())
		return {};
	std::string path;
	return CheckAbsolutePath(value, &path);
}

// Opens the file at every check, so an account that passed once can fail later when the
// certificate file has been moved or changed.
std::string CheckCaFile(const std::string& value)
{
	if (value.empty())
		return {};
	std::string path;
	if (std::string what = CheckAbsolutePath(value, &path); !what.empty())
		return what;
	std::string text;
	std::string why;
	const FileRead read = ReadBoundedFile(path, {path, kCaFileBound}, &text, &why);
	if (read == FileRead::Missing)
		return "cannot be read: " + path + " does not exist";
	if (read == FileRead::Refused)
		return "cannot be used: " + why;
	if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
		return path + " holds no PEM certificate";
	return {};
}

// A SHA-256 is 32 bytes, which base64 writes as 43 characters and one '='. With the 8 characters
// of "sha256//" each pin is exactly 52 long.
std::string CheckPinnedKey(const std::string& value)
{
	if (value.empty())
		return {};
	const std::string form = "must be sha256// followed by the base64 of the key's SHA-256 "
		"(44 characters), several separated by ';'";
	std::size_t start = 0;
	// The <= makes a trailing ';' an error. A single pin of 52 characters sets start to 53 and the
	// loop ends; with a ';' after it the size is 53, so one more round sees an empty pin and
	// refuses it.
	while (start <= value.size()) {
		std::size_t end = value.find(';', start);
		if (end == std::string::npos)
			end = value.size();
		const std::string pin = value.substr(start, end - start);
		if (pin.rfind("sha256//", 0) != 0 || pin.size() != 8 + 44)
			return form;
		const std::string base64 = pin.substr(8);
		// The length test above guarantees 44 characters, so end() - 1 and back() are valid. The
		// alphabet is checked here because g_base64_decode skips characters it does not know
		// instead of failing.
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

std::string CheckSendBy(const std::string& value)
{
	// Empty is allowed: SettingsOfChecked then goes by whether a server is set.
	if (value.empty() || value == kSendByServer || value == kSendBySendmail
		|| value == kSendByMailProgram)
		return {};
	return QuotedValue(value) + " is not a way of sending; write " + kSendByServer + ", "
		+ kSendBySendmail + " or " + kSendByMailProgram;
}

// One key of the [Mail] group: its name in the file, the account's field it fills and the check
// for its value. The member pointer lets a loop reach the field in whichever account it is given.
struct Key {
	const char* name;
	std::string MailAccount::*field;
	std::string (*check)(const std::string&);
};

// A key missing from this table is reported as unknown by a load, never checked and not written by
// a save. The order here is also the order in which Check reports problems and Save passes the
// keys on.
const Key kKeys[] = {
	{"Server", &MailAccount::server, CheckServer},
	{"From", &MailAccount::from, CheckFrom},
	{"User", &MailAccount::user, CheckUser},
	{"Timeout", &MailAccount::timeout, CheckTimeout},
	{"Sendmail", &MailAccount::sendmail, CheckSendmail},
	{"CAFile", &MailAccount::caFile, CheckCaFile},
	{"PinnedKey", &MailAccount::pinnedKey, CheckPinnedKey},
	{"SendBy", &MailAccount::sendBy, CheckSendBy},
};

std::string KnownKeys()
{
	std::string names;
	for (const Key& key : kKeys)
		names += std::string(names.empty() ? "" : ", ") + key.name;
	return names;
}

std::string Join(const std::vector<MailSettingError>& errors)
{
	std::vector<std::string> problems;
	for (const MailSettingError& error : errors)
		problems.push_back(error.what);
	return JoinedReasons(problems);
}

// Repeats until all bytes are out, as write may take only a part: when 60 of 100 bytes are taken,
// the next round offers the other 40. A call interrupted by a signal is tried again.
bool WriteAll(int fd, const char* data, std::size_t size)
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
MailSettings SettingsOfChecked(const MailAccount& account, const std::string& path)
{
	MailSettings result;
	result.smtpUrl = account.server;
	result.from = account.from;
	// The place is kept with the address so that a later complaint about it can name the file and
	// key, or the variable if Resolve replaces it.
	result.fromSource = Place(path, "From");
	if (!account.timeout.empty())
		MailSettings::ParseTimeout(account.timeout, &result.timeout);
	result.sendmail = account.sendmail.empty() ? MailSettings::kDefaultSendmail
		: ExpandHome(account.sendmail);
	result.caFile = ExpandHome(account.caFile);
	result.pinnedKey = account.pinnedKey;
	result.credentials.user = account.user;
	// SendBy decides when it is set; without it, a server means sending by server. With neither,
	// the way stays at the default of MailSettings.
	if (account.sendBy == kSendByMailProgram)
		result.way = SendingWay::MailProgram;
	else if (account.sendBy == kSendBySendmail)
		result.way = SendingWay::Sendmail;
	else if (account.sendBy == kSendByServer || !account.server.empty())
		result.way = SendingWay::Server;
	// With no URL there is no server key, so FindMailCredentials returns without asking for a
	// password.
	if (result.way != SendingWay::Server)
		result.smtpUrl.clear();
	result.nothingSetUp = account == MailAccount();
	return result;
}

// The settings file's text, within its bound and without waiting on it.
FileRead ReadSettingsText(const std::string& path, std::string* text,
	std::vector<MailSettingError>* errors)
{
	std::string why;
	const FileRead read = ReadBoundedFile(path, {path, kSettingsBound}, text, &why);
	// Only a refusal adds an error. A missing file is told by the return value alone, since Load
	// and Save both accept it.
	if (read == FileRead::Refused)
		errors->push_back({"", why});
	return read;
}

// Why the key file cannot give a value, and how to write it.
std::string UnreadableValue(const GError* error)
{
	// The error must not be null; ReadMailGroup calls this only when GLib gave no value, which
	// comes with an error set.
	if (g_error_matches(error, G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_UNKNOWN_ENCODING))
		return "its value is not UTF-8; write it in UTF-8";
	return error->message;
}

// The [Mail] keys of a loaded file into *account; an unknown key is an error.
void ReadMailGroup(GKeyFile* file, const std::string& path, MailAccount* account,
	std::vector<MailSettingError>* errors)
{
	gsize count = 0;
	// Null when the file has no [Mail] group; the loop then does not run and the account stays as
	// it was.
	const GStrvPtr keys(g_key_file_get_keys(file, kGroup, &count, nullptr));
	for (gsize i = 0; keys && i < count; i++) {
		const std::string name = keys.get()[i];
		const Key* key = std::find_if(std::begin(kKeys), std::end(kKeys),
			[&](const Key& k) { return name == k.name; });
		if (key == std::end(kKeys)) {
			std::string what = path + ": [Mail] " + QuotedValue(name) + " is not a key of its own";
			if (g_ascii_strcasecmp(name.c_str(), "Password") == 0)
				what += "; a password is never kept in this file: it goes in the keyring";
			else
				what += " (the keys are " + KnownKeys() + ")";
			// The key is reported and skipped, and the loop goes on, so one load can name several
			// problems.
			errors->push_back({name, what});
			continue;
		}
		GError* raw = nullptr;
		// This call undoes the key file's escapes, the reverse of what EscapedValue does for a
		// save.
		const GText value(g_key_file_get_string(file, kGroup, key->name, &raw));
		const GErrorPtr error(raw);
		if (!value) {
			errors->push_back({key->name, Place(path, key->name) + " cannot be read: "
				+ UnreadableValue(error.get())});
			continue;
		}
		account->*(key->field) = value.get();
	}
}

// A value as the key file writes it (a backslash or a leading blank escaped).
std::string EscapedValue(const std::string& value)
{
	// GLib does the escaping itself: the value is set in a scratch key file and its raw form read
	// back. A value a\b comes out as a\\b, which the next load turns into a\b again.
	const GKeyFilePtr file(g_key_file_new());
	g_key_file_set_string(file.get(), kGroup, "Key", value.c_str());
	const GText escaped(g_key_file_get_value(file.get(), kGroup, "Key", nullptr));
	return escaped ? escaped.get() : value;
}

// The temporaries of a save are NAME.saving-XXXXXX (mkostemp's six characters): a
// name no person gives a file, so one that a save cut short left behind can go.
constexpr const char* kTemporaryMark = ".saving-";

void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
	const std::string prefix = name + kTemporaryMark;
	const GDirPtr dir(g_dir_open(folder.c_str(), 0, nullptr));
	for (const char* entry = dir ? g_dir_read_name(dir.get()) : nullptr; entry != nullptr;
			entry = g_dir_read_name(dir.get())) {
		const std::string_view text(entry);
		// The length must fit exactly. For mail.conf the prefix is mail.conf.saving-, 17
		// characters, so only names of 23 characters that begin with it are considered.
		if (text.size() != prefix.size() + 6 || text.substr(0, prefix.size()) != prefix)
			continue;
		const std::string path = folder + "/" + entry;
		struct stat info{};
		// lstat does not follow a symbolic link, so a link with such a name is left alone, as is a
		// file owned by another user.
		if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid())
			unlink(path.c_str());
	}
}

// Writes text atomically over path (a temporary file in the same folder, synced,
// then renamed over the old one) with mode 0600, creating the folder (0700).
bool ReplaceFile(const std::string& path, const std::string& text, std::string* what)
{
	const std::size_t slash = path.rfind('/');
	// A bare file name has no slash and lies in the current folder.
	const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
	if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
		*what = "cannot create its folder: " + std::string(std::strerror(errno));
		return false;
	}
	RemoveStaleTemporaries(folder, path.substr(slash == std::string::npos ? 0 : slash + 1));
	std::string temporary = path + kTemporaryMark + "XXXXXX";
	// mkostemp writes the chosen six characters into the string itself, so temporary names the
	// real file from here on. It lies beside the target because rename cannot cross file systems.
	const int fd = mkostemp(temporary.data(), O_CLOEXEC);
	if (fd < 0) {
		*what = "cannot write a temporary file beside it: " + std::string(std::strerror(errno));
		return false;
	}
	// The steps run in this order and stop at the first failure. The mode is set before any text
	// is written, and the sync comes before the rename, so a crash does not leave the new name on
	// a file whose data never reached the disk.
	const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, text.data(), text.size())
		&& fsync(fd) == 0;
	const int writeErrno = errno;
	// close stands first in the condition, so the descriptor is closed even when writing failed.
	if (close(fd) != 0 || !written) {
		unlink(temporary.c_str());
		*what = "cannot be written: " + std::string(std::strerror(writeErrno));
		return false;
	}
	if (rename(temporary.c_str(), path.c_str()) != 0) {
		*what = "cannot be replaced: " + std::string(std::strerror(errno));
		unlink(temporary.c_str());
		return false;
	}
	// The rename itself lasts only once the folder is synced.
	const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	// Syncing the folder is a best effort: the new file is already in place, so a failure here
	// does not fail the save.
	if (dir >= 0) {
		fsync(dir);
		close(dir);
	}
	return true;
}

}	// namespace

// An unknown key and a known key that is not set both give an empty string.
std::string MailAccount::ValueOf(const std::string& key) const
{
	const Key* found = std::find_if(std::begin(kKeys), std::end(kKeys),
		[&](const Key& k) { return key == k.name; });
	return found != std::end(kKeys) ? this->*(found->field) : std::string();
}

std::string MailSettingsFile::DefaultPath()
{
	std::string config = Variable("XDG_CONFIG_HOME");
	// A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and ~/.config is
	// used.
	if (config.empty() || config.front() != '/')
		config = home_directory() + "/.config";
	return config + "/vexomat/mail.conf";
}

// Adds to *errors without clearing it and resets *account first. A missing file counts as success
// with an empty account. *nothingRead turns true only when a file is there but none of its keys
// could be taken, which differs from a file with some bad values.
bool MailSettingsFile::Load(const std::string& path, MailAccount* account,
	std::vector<MailSettingError>* errors, bool* nothingRead)
{
	*account = MailAccount();
	// Kept apart from *errors so that the limit and the return value count this file's problems
	// alone.
	std::vector<MailSettingError> found;
	std::string text;
	if (nothingRead != nullptr)
		*nothingRead = false;
	if (const FileRead read = ReadSettingsText(path, &text, errors); read != FileRead::Read) {
		if (nothingRead != nullptr)
			*nothingRead = read == FileRead::Refused;
		return read == FileRead::Missing;
	}
	const MailSettingsText lines(text);
	for (std::string& what : lines.Unreadable(path))
		found.push_back({"", std::move(what), true});
	// The key file is given only lines it can read, so that the rest is read.
	const std::string readable = lines.Readable();
	GKeyFilePtr file(g_key_file_new());
	GError* raw = nullptr;
	if (!g_key_file_load_from_data(file.get(), readable.data(), readable.size(), G_KEY_FILE_NONE,
			&raw)) {
		const GErrorPtr error(raw);
		errors->push_back({"", path + ": cannot be read: " + error->message, true});
		if (nothingRead != nullptr)
			*nothingRead = true;
		return false;
	}
	for (auto& [key, what] : lines.Duplicates(path))
		found.push_back({key, what});
	ReadMailGroup(file.get(), path, account, &found);
	Check(*account, path, &found);
	if (found.size() > kMostErrorsListed) {
		// With 13 problems, more is 3: the first 10 stay and an eleventh entry says that 3 more
		// follow.
		const std::size_t more = found.size() - kMostErrorsListed;
		found.resize(kMostErrorsListed);
		found.push_back({"", "and " + std::to_string(more) + " more problems in " + path});
	}
	errors->insert(errors->end(), found.begin(), found.end());
	return found.empty();
}

std::vector<std::pair<std::string, std::vector<std::size_t>>> MailSettingsFile::Repeats(
	const std::string& path)
{
	std::string text;
	std::vector<MailSettingError> errors;
	// A file that is missing or refused gives an empty list; the reason is dropped here.
	if (ReadSettingsText(path, &text, &errors) != FileRead::Read)
		return {};
	return MailSettingsText(text).Repeats();
}

bool MailSettingsFile::Check(const MailAccount& account, const std::string& path,
	std::vector<MailSettingError>* errors)
{
	// The caller's list may already hold errors, so success means that this call added none. Every
	// key is checked, without stopping at the first bad one.
	const std::size_t before = errors->size();
	for (const Key& key : kKeys) {
		const std::string what = key.check(account.*(key.field));
		if (!what.empty())
			errors->push_back({key.name, Place(path, key.name) + " " + what});
	}
	return errors->size() == before;
}

bool MailSettingsFile::Save(const std::string& path, const MailAccount& account,
	std::vector<MailSettingError>* errors)
{
	// Nothing on disk is touched until the account has passed and the old file's lines are known
	// to be readable.
	if (!Check(account, path, errors))
		return false;
	std::string old;
	if (ReadSettingsText(path, &old, errors) == FileRead::Refused)
		return false;
	const MailSettingsText lines(old);
	// A line that cannot be read is the person's to mend: a save would have to drop
	// it or keep the file unreadable.
	if (const std::vector<std::string> unreadable = lines.Unreadable(path); !unreadable.empty()) {
		for (const std::string& what : unreadable)
			errors->push_back({"", what + "; mend it before saving", true});
		return false;
	}
	std::vector<std::pair<std::string, std::string>> keys;
	for (const Key& key : kKeys) {
		// An empty field is left out of the list, so saving an account with a cleared value
		// removes its key.
		if (const std::string& value = account.*(key.field); !value.empty())
			keys.emplace_back(key.name, EscapedValue(value));
	}
	// [Mail] gets exactly the account, so nothing else (a password someone typed in)
	// stays; every other line stays where it was.
	std::string what;
	if (!ReplaceFile(path, lines.WithMailKeys(keys), &what)) {
		errors->push_back({"", path + ": " + what});
		return false;
	}
	return true;
}

bool MailSettings::ParseTimeout(const std::string& text, int* seconds)
{
	// At most nine digits, so the largest value, 999999999, fits even a 32-bit long and the sum
	// below cannot overflow.
	if (text.empty() || text.size() > 9)
		return false;
	long value = 0;
	for (const char c : text) {
		if (c < '0' || c > '9')
			return false;
		// "90" gives 9, then 9 * 10 + 0 = 90. A sign, blank or decimal point is refused above, and
		// *seconds is written only on success.
		value = value * 10 + (c - '0');
	}
	if (value < 1 || value > kLongestTimeout)
		return false;
	*seconds = int(value);
	return true;
}

bool MailSettings::FromAccount(const MailAccount& account, const std::string& path,
	MailSettings* settings, std::string* reason)
{
	std::vector<MailSettingError> errors;
	// On failure *settings is left untouched and *reason holds the problems joined into one text.
	if (!MailSettingsFile::Check(account, path, &errors)) {
		*reason = Join(errors);
		return false;
	}
	*settings = SettingsOfChecked(account, path);
	return true;
}

bool MailSettings::Resolve(MailSettings* settings, std::string* reason)
{
	const std::string path = MailSettingsFile::DefaultPath();
	MailAccount account;
	std::vector<MailSettingError> errors;
	// The return value is not needed: whenever Load returns false it has added to errors, and a
	// missing file adds none.
	MailSettingsFile::Load(path, &account, &errors);

	const std::string url = Variable("VEXOMAT_SMTP_URL");
	const std::string from = Variable("VEXOMAT_MAIL_FROM");
	const std::string timeout = Variable("VEXOMAT_SMTP_TIMEOUT");
	const std::string sendmail = Variable("VEXOMAT_SENDMAIL");
	if (!timeout.empty()) {
		// Checked here because the file's check sees only the account's own value, not the
		// variable's.
		if (const std::string what = CheckTimeout(timeout); !what.empty())
			errors.push_back({"", "VEXOMAT_SMTP_TIMEOUT " + what});
	}
	if (!errors.empty()) {
		*reason = Join(errors);
		return false;
	}

	// Load has checked the account already: every error it found stopped us above.
	MailSettings result = SettingsOfChecked(account, path);
	// The server's own keys are dropped when the variable names another server.
	if (!url.empty()) {
		if (MailServerKey(url) != MailServerKey(account.server)) {
			result.caFile.clear();
			result.pinnedKey.clear();
			result.credentials.user.clear();
		}
		result.smtpUrl = url;
		// The variable also overrides a SendBy in the file that chose another way.
		result.way = SendingWay::Server;
	}
	if (!from.empty()) {
		result.from = from;
		result.fromSource = "VEXOMAT_MAIL_FROM";
	}
	if (!timeout.empty())
		ParseTimeout(timeout, &result.timeout);
	// This changes only which program is used; the way of sending stays as chosen above.
	if (!sendmail.empty())
		result.sendmail = sendmail;
	// One variable is enough to count as a setup, even when there is no settings file.
	if (!url.empty() || !from.empty() || !timeout.empty() || !sendmail.empty())
		result.nothingSetUp = false;
	*settings = std::move(result);
	return true;
}

// Brings different spellings of a server to one form, for use as the keyring's attribute and for
// comparing servers. An empty result means the URL names no SMTP server. A user or path in the URL
// does not become part of the key.
std::string MailServerKey(const std::string& url)
{
	if (url.empty() || HasControl(url))
		return {};
	GError* raw = nullptr;
	GUriPtr uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &raw));
	GErrorPtr error(raw);
	if (!uri || g_uri_get_host(uri.get()) == nullptr)
		return {};
	const std::string scheme = g_uri_get_scheme(uri.get());
	if (scheme != "smtp" && scheme != "smtps")
		return {};
	GText host(g_ascii_strdown(g_uri_get_host(uri.get()), -1));
	int port = g_uri_get_port(uri.get());
	if (port < 0)
		port = scheme == "smtp" ? 25 : 465;
	std::string hostText = host.get();
	if (hostText.find(':') != std::string::npos)
		hostText = "[" + hostText + "]";
	return scheme + "://" + hostText + ":" + std::to_string(port);
}
