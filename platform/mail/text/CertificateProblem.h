// A server certificate that nothing trusts, as a person is shown it: which server,
// its fingerprint grouped for reading aloud and comparing, and the key that trusting
// it would pin. The failure's reason (stderr, mail.log) keeps the PinnedKey/CAFile
// advice for someone editing the file; a window shows CertificateProblemSentence and
// FingerprintLines instead, and trusts the key by saving pinnedKey as PinnedKey.
#pragma once

#include <string>

struct CertificateProblem {
	std::string server;	// scheme://host:port, as the reason names it
	std::string fingerprint;	// the certificate's SHA-256, "AB:CD:...:EF" (32 pairs)
	std::string pinnedKey;	// its public key as PinnedKey takes it, sha256//BASE64

	bool Empty() const { return fingerprint.empty() && pinnedKey.empty(); }
	bool operator==(const CertificateProblem&) const = default;
};

// The fingerprint in groups of four pairs, "AB:CD:EF:01 23:45:67:89 ...": a line
// broken at a space never breaks a group. Text that is not a fingerprint comes back
// as it is.
std::string GroupedFingerprint(const std::string& fingerprint);

// The same groups, groupsPerLine of them on each line, the lines joined by "\n":
// with the default, two lines of four groups for a SHA-256.
std::string FingerprintLines(const std::string& fingerprint, int groupsPerLine = 4);

// One plain sentence for a person about the problem, without the fingerprint
// itself (shown beside it) and without the settings file's keys.
std::string CertificateProblemSentence(const CertificateProblem& problem);

// The problem a failure's reason tells of: the reason a send reports (also as a
// mail.log line, time stamp and "vexomat: mail: " in front), when it is about a
// certificate that nothing trusts and names the server's key. False, and *problem
// left empty, for any other reason.
bool ParseCertificateProblem(const std::string& reason, CertificateProblem* problem);
