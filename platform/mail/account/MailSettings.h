// The account, a folder of the mail kit (tour: MailMessage.h): what a person sets up
// once. MailSettings (here) is the settings file and the variables over it;
// MailSettingsText the file as lines, to name a line and keep comments on save;
// MailKeyring the password in the desktop's Secret Service, Netrc the fallback in
// ~/.netrc; MailProgram the desktop's mail program. The certificates trusted for
// the server are the file's CAFile and PinnedKey, checked here; a transfer applies
// them (service/SmtpAccount.h). Nothing here sends mail.
//
// The mail account: the settings file $XDG_CONFIG_HOME/vexomat/mail.conf (a GLib key
// file, group [Mail]) and the VEXOMAT_* variables, which win over it.
// MailAccount is the file's [Mail] group as text, key by key, the way a settings
// window shows and edits it; MailSettingsFile loads, checks and saves it.
// MailSettings is what one send uses, resolved from the file and the environment at
// each send. None of these ever holds a password except MailCredentials, whose
// password is never printed, logged or written to the file.
#pragma once

#include <string.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The keys of [Mail], as written in the file. An empty value counts as absent.
struct MailAccount {
	std::string server;	// Server: smtp://host:port or smtps://host:port; empty: sendmail
	std::string from;	// From: "Name <address>" or a bare address; empty: the default
	std::string user;	// User: the login for the server
	std::string timeout;	// Timeout: whole seconds
	std::string sendmail;	// Sendmail: the sendmail program's absolute path
	std::string caFile;	// CAFile: PEM file of CAs trusted for this server, beside the system's
	std::string pinnedKey;	// PinnedKey: sha256//BASE64 of the server's public key
	std::string sendBy{};	// SendBy: "server", "sendmail" or "mail program"; empty: as Server says

	// The value of the key named so ("Timeout"); empty for a name that is no key.
	std::string ValueOf(const std::string& key) const;

	bool operator==(const MailAccount&) const = default;
};

// One thing wrong with a setting. key is the key's name ("Timeout"), or empty for
// the file as a whole; what is a whole sentence that names the file (or the
// variable), the key and what is wrong, fit to be shown as it is.
struct MailSettingError {
	std::string key;
	std::string what;
	bool unread = false;	// what it names (a line, the file) could not be read at all
};

// Loads, checks and saves the settings file. It is not what a send uses; that is
// MailSettings::Resolve, which also reads the variables.
class MailSettingsFile {
public:
	// $XDG_CONFIG_HOME/vexomat/mail.conf, or ~/.config/vexomat/mail.conf when
	// XDG_CONFIG_HOME is unset, empty or not absolute.
	static std::string DefaultPath();

	// Reads the file into *account. A missing file is an empty account, no error.
	// It is never waited on and never read beyond 1 MiB: a FIFO, a device or a
	// larger file is an error of its own, and *nothingRead (when given) says that
	// none of it could be read. Every key is read; each line the key file cannot
	// read (named by its number, with how to write it), each bad, unknown or
	// repeated key (and a second [Mail]) adds an error naming it, and its line where
	// it repeats, and leaves the others read; past ten errors one more says how many
	// were left out. Lines that start with ";" are comments, as those with "#".
	// Returns true when there was no error.
	static bool Load(const std::string& path, MailAccount* account,
		std::vector<MailSettingError>* errors, bool* nothingRead = nullptr);

	// Each key that the file's [Mail] sets more than once ("" for [Mail] itself),
	// with its lines: Save keeps one of each, with the account's value, on the
	// first of its lines.
	static std::vector<std::pair<std::string, std::vector<std::size_t>>> Repeats(
		const std::string& path);

	// The checks a send makes of these values (except that From is only checked
	// here for line breaks and an "@"; the sender's full parse is at send time).
	// CAFile must name a readable PEM file of at most 4 MiB. Returns true when
	// nothing is wrong.
	static bool Check(const MailAccount& account, const std::string& path,
		std::vector<MailSettingError>* errors);

	// Writes the account atomically (a temporary file NAME.saving-XXXXXX in the same
	// folder, synced, then renamed over the old one) with mode 0600, creating the
	// folder (0700) if need be; temporaries an earlier save left behind are removed.
	// Every line of an existing file outside [Mail] stays as it was, and so do the
	// comments in [Mail]: a key keeps its line, one the account does not set goes,
	// a new one follows the group's last key (MailSettingsText.h). Refuses an
	// account that does not pass Check, and a file with a line it cannot read.
	static bool Save(const std::string& path, const MailAccount& account,
		std::vector<MailSettingError>* errors);
};

// The password for the server. Wiped when destroyed; never printed.
class MailPassword {
public:
	MailPassword() = default;
	explicit MailPassword(std::string text) : fText(std::move(text)) {}
	MailPassword(const MailPassword& other) : fText(other.fText) {}
	MailPassword& operator=(const MailPassword& other)
	{
		if (this != &other) {
			Wipe();
			fText = other.fText;
		}
		return *this;
	}
	~MailPassword() { Wipe(); }

	bool Empty() const { return fText.empty(); }
	const char* Text() const { return fText.c_str(); }

private:
	void Wipe() { explicit_bzero(fText.data(), fText.size()); }

	std::string fText;
};

// The login a send uses: from the Secret Service when it holds a password for
// (server, user), else ~/.netrc when only its owner can read it.
struct MailCredentials {
	std::string user;	// User, or the login ~/.netrc gives; empty: none
	MailPassword password;	// from the Secret Service, ~/.netrc or the caller; empty: no login
	std::string note;	// why ~/.netrc or the keyring gave nothing, for a failure reason
};

// How a message leaves: by the server, by sendmail, or handed to the person's own
// mail program (MailProgram.h), which sends it from their account.
enum class SendingWay { Server, Sendmail, MailProgram };

// SendBy's values, as written in the file.
constexpr const char* kSendByServer = "server";
constexpr const char* kSendBySendmail = "sendmail";
constexpr const char* kSendByMailProgram = "mail program";

struct MailSettings {
	static constexpr int kDefaultTimeout = 30;	// seconds
	static constexpr int kLongestTimeout = 24 * 60 * 60;
	static constexpr const char* kDefaultSendmail = "/usr/sbin/sendmail";

	std::string smtpUrl;	// VEXOMAT_SMTP_URL or Server; empty when not sending by a server
	std::string from;	// VEXOMAT_MAIL_FROM or From; empty: the default sender
	std::string fromSource;	// where from came from, for a reason: "VEXOMAT_MAIL_FROM" or "FILE: From"
	int timeout = kDefaultTimeout;	// VEXOMAT_SMTP_TIMEOUT or Timeout, whole seconds
	std::string sendmail;	// VEXOMAT_SENDMAIL or Sendmail; default /usr/sbin/sendmail
	std::string caFile;	// CAFile, "~/" expanded; empty: the system's CAs only
	std::string pinnedKey;	// PinnedKey; set: exactly that key is trusted
	MailCredentials credentials;	// filled by the mail service just before a send
	// SendBy, else Server when a server is given (VEXOMAT_SMTP_URL wins over both),
	// else sendmail.
	SendingWay way = SendingWay::Sendmail;
	// Nothing is set up: the file is missing or empty and no variable is set, so the
	// way of sending is the program's to choose.
	bool nothingSetUp = true;

	// Needs TLS even on loopback: a CA or a key was given for the server.
	bool RequiresTls() const { return !caFile.empty() || !pinnedKey.empty(); }

	// The settings file, then the variables over it. A variable set to the empty
	// string counts as unset. User, CAFile and PinnedKey belong to the file's
	// Server: they are not used when VEXOMAT_SMTP_URL names another server.
	// On a bad value returns false and *reason names the file or variable, the key
	// and what is wrong.
	static bool Resolve(MailSettings* settings, std::string* reason);
	// The same from an account as a settings window holds it, without the file
	// and without the variables (for a test mail before saving).
	static bool FromAccount(const MailAccount& account, const std::string& path,
		MailSettings* settings, std::string* reason);

	// Whole seconds from 1 to one day, digits only.
	static bool ParseTimeout(const std::string& text, int* seconds);
};

// The server as the keyring knows it: scheme://host:port with the host in lower
// case and the scheme's port filled in (25 for smtp, 465 for smtps). Empty when
// url is not an smtp:// or smtps:// URL.
std::string MailServerKey(const std::string& url);
