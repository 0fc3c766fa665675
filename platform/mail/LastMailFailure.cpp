/*
 * Keeps one failure record as "Key=value" lines in a file. MailFailureOf builds the record from
 * the reason text, RecordMailFailure serialises it and swaps it into place, and
 * ReadLastMailFailure parses it back. Serialised and TakeLine must agree on the key names, since
 * unknown keys are skipped silently.
 */
#include "LastMailFailure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "BoundedFile.h"
#include "CertificateProblem.h"
#include "MailReason.h"
#include "MailStatePath.h"

namespace {

// The file holds one reason (kMaxReasonBytes) and four short values, so anything
// longer was not written here.
constexpr std::size_t kFileBytes = 4096;

// The server a reason names: "sending to SERVER ..." or "not sent to SERVER: ...".
std::string ServerNamedBy(const std::string& reason)
{
	for (const std::string marker : {"sending to ", "not sent to "}) {
		const std::size_t at = reason.find(marker);
		if (at != std::string::npos && reason.compare(at + marker.size(), 3, "smt") == 0) {
			const std::size_t start = at + marker.size();
			std::string server = reason.substr(start, reason.find(' ', start) - start);
			if (!server.empty() && server.back() == ':')
				server.pop_back();
			return server;
		}
	}
	return {};
}

std::string Serialised(const LastMailFailure& failure)
{
	// Each value has to stay on one line: a line break inside it would be read back as the start
	// of another key.
	return "When=" + std::to_string(static_cast<long long>(failure.when)) + "\nReason="
		+ OneLineReason(failure.reason) + "\nServer=" + OneLineReason(failure.server)
		+ "\nFingerprint=" + OneLineReason(failure.fingerprint) + "\nPinnedKey="
		+ OneLineReason(failure.pinnedKey) + "\n";
}

void TakeLine(const std::string& key, const std::string& value, LastMailFailure* failure)
{
	if (key == "When")
		failure->when = static_cast<std::time_t>(std::strtoll(value.c_str(), nullptr, 10));
	else if (key == "Reason")
		failure->reason = value;
	else if (key == "Server")
		failure->server = value;
	else if (key == "Fingerprint")
		failure->fingerprint = value;
	else if (key == "PinnedKey")
		failure->pinnedKey = value;
}

bool WriteWhole(int fd, const std::string& text)
{
	std::size_t done = 0;
	// write may take only part of the text, so each round goes on from what is already written.
	while (done < text.size()) {
		const ssize_t n = write(fd, text.data() + done, text.size() - done);
		if (n <= 0)
			return false;
		done += std::size_t(n);
	}
	return true;
}

}	// namespace

std::string LastMailFailurePath()
{
	return MailStatePath("last-failure");
}

LastMailFailure MailFailureOf(const std::string& reason, std::time_t when)
{
	LastMailFailure failure;
	failure.when = when;
	failure.reason = OneLineReason(reason);
	failure.server = ServerNamedBy(failure.reason);
	CertificateProblem problem;
	if (ParseCertificateProblem(failure.reason, &problem)) {
		failure.fingerprint = problem.fingerprint;
		failure.pinnedKey = problem.pinnedKey;
		// The server from the parsed problem wins over the one found by ServerNamedBy, which stays
		// when the problem names none.
		if (!problem.server.empty())
			failure.server = problem.server;
	}
	return failure;
}

bool RecordMailFailure(const LastMailFailure& failure)
{
	const std::string path = LastMailFailurePath();
	if (path.empty())
		return false;
	std::string temporary = path + ".XXXXXX";
	// mkostemp puts the real name into temporary, which rename and unlink use below. It lies in
	// the target's directory, so rename can replace the old record in one step.
	const int fd = mkostemp(temporary.data(), O_CLOEXEC);
	if (fd < 0)
		return false;
	const bool written = fchmod(fd, 0600) == 0 && WriteWhole(fd, Serialised(failure));
	const bool closed = close(fd) == 0;
	if (written && closed && rename(temporary.c_str(), path.c_str()) == 0)
		return true;
	unlink(temporary.c_str());
	return false;
}

void ClearMailFailure()
{
	const std::string path = LastMailFailurePath();
	if (!path.empty())
		unlink(path.c_str());
}

bool ReadLastMailFailure(LastMailFailure* failure)
{
	*failure = LastMailFailure();
	// Never waited for (a FIFO is refused at once), never followed elsewhere.
	std::string text;
	std::string why;
	const BoundedFileRules rules{"last-failure", kFileBytes, false};
	if (ReadBoundedFile(LastMailFailurePath(), rules, &text, &why) != FileRead::Read)
		return false;
	std::size_t at = 0;
	while (at < text.size()) {
		std::size_t end = text.find('\n', at);
		if (end == std::string::npos)
			end = text.size();
		const std::string line = text.substr(at, end - at);
		const std::size_t equals = line.find('=');
		// Only the first '=' splits the line, so a value may contain more: "PinnedKey=sha256//ab="
		// keeps its final '='.
		if (equals != std::string::npos)
			TakeLine(line.substr(0, equals), line.substr(equals + 1), failure);
		at = end + 1;
	}
	// A record without a reason counts as none, even if other fields were filled.
	return !failure->reason.empty();
}
