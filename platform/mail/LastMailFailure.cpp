#include "LastMailFailure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "CertificateProblem.h"
#include "MailTransport.h"

namespace {

// A reason is one line of about a thousand bytes; the file holds it and four short
// values, so anything longer was not written here.
constexpr std::size_t kReasonBytes = 1000;
constexpr off_t kFileBytes = 4096;

// text on one line, at most kReasonBytes long, cut before a UTF-8 character starts.
std::string OneLine(const std::string& text)
{
	std::string line;
	for (const char c : text)
		line += (c == '\n' || c == '\r') ? ' ' : c;
	if (line.size() <= kReasonBytes)
		return line;
	std::size_t cut = kReasonBytes;
	while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
		cut--;
	return line.substr(0, cut);
}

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
	return "When=" + std::to_string(static_cast<long long>(failure.when)) + "\nReason="
		+ OneLine(failure.reason) + "\nServer=" + OneLine(failure.server) + "\nFingerprint="
		+ OneLine(failure.fingerprint) + "\nPinnedKey=" + OneLine(failure.pinnedKey) + "\n";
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

// The file's text when it is a plain file within the bound; never waits for a
// FIFO or a device.
bool ReadBounded(const std::string& path, std::string* text)
{
	const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return false;
	struct stat info{};
	bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kFileBytes;
	char buffer[kFileBytes + 1];
	ssize_t length = 0;
	if (ok) {
		length = read(fd, buffer, sizeof buffer);
		ok = length >= 0 && length <= kFileBytes;
	}
	close(fd);
	if (ok)
		text->assign(buffer, std::size_t(length));
	return ok;
}

bool WriteWhole(int fd, const std::string& text)
{
	std::size_t done = 0;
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
	const std::string log = mail_log_path();
	const std::size_t slash = log.rfind('/');
	return slash == std::string::npos ? std::string() : log.substr(0, slash + 1) + "last-failure";
}

LastMailFailure MailFailureOf(const std::string& reason, std::time_t when)
{
	LastMailFailure failure;
	failure.when = when;
	failure.reason = OneLine(reason);
	failure.server = ServerNamedBy(failure.reason);
	CertificateProblem problem;
	if (ParseCertificateProblem(failure.reason, &problem)) {
		failure.fingerprint = problem.fingerprint;
		failure.pinnedKey = problem.pinnedKey;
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
	std::string text;
	if (!ReadBounded(LastMailFailurePath(), &text))
		return false;
	std::size_t at = 0;
	while (at < text.size()) {
		std::size_t end = text.find('\n', at);
		if (end == std::string::npos)
			end = text.size();
		const std::string line = text.substr(at, end - at);
		const std::size_t equals = line.find('=');
		if (equals != std::string::npos)
			TakeLine(line.substr(0, equals), line.substr(equals + 1), failure);
		at = end + 1;
	}
	return !failure->reason.empty();
}
