#include "MailFailureReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "FailureNotice.h"
#include "MailReason.h"
#include "MailStatePath.h"

namespace {

std::atomic<bool> sCancelled{false};
std::mutex sLogLock;

// The log keeps the last megabyte or so: beyond it the old part becomes mail.log.old.
// A line is at most a reason and its time stamp, so neither file outgrows this.
constexpr off_t kLogLimit = 1024 * 1024;

// Creates every missing folder of path (not its last part) with mode 0700.
void MakeFolders(const std::string& path)
{
	for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
			slash = path.find('/', slash + 1)) {
		const std::string folder = path.substr(0, slash);
		if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
			return;
	}
}

// The log, open for appending, when it is a plain file of its own (never a link
// followed, never a FIFO waited on); -1 otherwise.
int OpenLog(const std::string& path)
{
	const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY
		| O_CLOEXEC;
	const int fd = open(path.c_str(), flags, 0600);
	struct stat info{};
	if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
		close(fd);
		return -1;
	}
	return fd;
}

// Makes room for size more bytes: a log that would outgrow the limit becomes
// mail.log.old and a new one is started. One grown past the limit by someone else
// is emptied instead, so that mail.log.old stays within the limit too.
int RotatedLog(const std::string& path, int fd, std::size_t size)
{
	struct stat info{};
	if (fstat(fd, &info) != 0 || info.st_size + off_t(size) <= kLogLimit)
		return fd;
	if (info.st_size > kLogLimit) {
		const int emptied = ftruncate(fd, 0);
		(void)emptied;
		return fd;
	}
	close(fd);
	if (rename(path.c_str(), (path + ".old").c_str()) != 0)
		unlink(path.c_str());
	return OpenLog(path);
}

std::string TimeStamp()
{
	char stamp[64] = {};
	const std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z ", &local);
	return stamp;
}

// Appends one line to the mail log, private to its owner. Failing to write it
// costs nothing but the log line: the report on standard error stays.
void AppendToLog(const std::string& line)
{
	const std::string path = MailLogPath();
	if (path.empty())
		return;
	const std::lock_guard<std::mutex> hold(sLogLock);
	MakeFolders(path);
	const std::string text = TimeStamp() + line;
	int fd = OpenLog(path);
	if (fd >= 0)
		fd = RotatedLog(path, fd, text.size());
	if (fd < 0)
		return;
	fchmod(fd, 0600);
	const ssize_t written = write(fd, text.data(), text.size());
	(void)written;
	close(fd);
}

}	// namespace

std::string MailLogPath()
{
	return MailStatePath("mail.log");
}

void CancelAllMail()
{
	sCancelled.store(true);
}

bool MailCancelled()
{
	return sCancelled.load();
}

void ReportMailFailure(const std::string& what)
{
	// Cleaned here, once: standard error, the log, the last failure and the
	// notification all get this very line.
	const std::string reason = OneLineReason(what);
	const std::string line = "vexomat: mail: " + reason + "\n";
	std::fputs(line.c_str(), stderr);
	AppendToLog(line);
	// A send cancelled because the program quits is neither kept nor posted.
	if (!MailCancelled())
		NoticeMailFailure(reason);
}
