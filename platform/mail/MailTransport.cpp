#include "MailTransport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include <HomeDirectory.h>

#include "FailureNotice.h"

namespace {

std::atomic<bool> sCancelled{false};
std::mutex sLogLock;

// The log keeps the last megabyte or so: beyond it the old part becomes mail.log.old.
constexpr off_t kLogLimit = 1024 * 1024;

// Creates every missing folder of path (not its last part) with mode 0700.
void make_folders(const std::string& path)
{
	for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
			slash = path.find('/', slash + 1)) {
		const std::string folder = path.substr(0, slash);
		if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
			return;
	}
}

// Appends one line to the mail log, private to its owner. Failing to write it
// costs nothing but the log line: the report on standard error stays.
void append_to_log(const std::string& line)
{
	const std::string path = mail_log_path();
	if (path.empty())
		return;
	const std::lock_guard<std::mutex> hold(sLogLock);
	make_folders(path);
	const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
	int fd = open(path.c_str(), flags, 0600);
	if (fd < 0)
		return;
	struct stat info{};
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > kLogLimit) {
		close(fd);
		rename(path.c_str(), (path + ".old").c_str());
		fd = open(path.c_str(), flags, 0600);
		if (fd < 0)
			return;
	} else if (!S_ISREG(info.st_mode)) {
		close(fd);
		return;
	}
	fchmod(fd, 0600);
	char stamp[64] = {};
	const std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z ", &local);
	const std::string text = stamp + line;
	const ssize_t written = write(fd, text.data(), text.size());
	(void)written;
	close(fd);
}

}	// namespace

std::string mail_log_path()
{
	const char* state = std::getenv("XDG_STATE_HOME");
	if (state != nullptr && *state == '/')
		return std::string(state) + "/vexomat/mail.log";
	const std::string base = home_directory();
	return base.empty() ? std::string() : base + "/.local/state/vexomat/mail.log";
}

void cancel_all_mail()
{
	sCancelled.store(true);
}

bool mail_cancelled()
{
	return sCancelled.load();
}

void report_mail_failure(const std::string& what)
{
	std::string line = "vexomat: mail: ";
	for (const char c : what)
		line += (c == '\n' || c == '\r') ? ' ' : c;
	line += '\n';
	std::fputs(line.c_str(), stderr);
	append_to_log(line);
	NoticeMailFailure(what);
}
