// The last send that failed, kept for the settings window in a small private file
// beside the mail log (last-failure, mode 0600): when, why, which server, and for a
// certificate that nothing trusts its fingerprint and the key that would trust it.
// A send that goes through removes it. The file is replaced whole (never seen
// half-written), read within a small bound and never waited for: one that is not a
// plain file, or is too long, counts as no failure on record.
#pragma once

#include <ctime>
#include <string>

struct LastMailFailure {
	std::time_t when = 0;
	std::string reason;	// one line, as the log has it
	std::string server;	// scheme://host:port as the reason names it; empty for sendmail
	std::string fingerprint;	// of an untrusted certificate, "AB:CD:..."
	std::string pinnedKey;	// its key as PinnedKey takes it, sha256//BASE64

	bool UntrustedCertificate() const { return !pinnedKey.empty(); }
};

// Beside the mail log: $XDG_STATE_HOME/vexomat/last-failure, by default
// ~/.local/state/vexomat/last-failure.
std::string LastMailFailurePath();

// The failure the reason tells of, at when: its server, and the certificate's
// fingerprint and key when nothing trusted it.
LastMailFailure MailFailureOf(const std::string& reason, std::time_t when);

// Keeps failure as the last one; false when the file cannot be written.
bool RecordMailFailure(const LastMailFailure& failure);
void ClearMailFailure();
// The failure on record; false when there is none (or none that can be read).
bool ReadLastMailFailure(LastMailFailure* failure);
