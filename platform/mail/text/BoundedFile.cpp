/*
 * Reads a plain file whole, up to a size bound, and tells a missing file from one it refuses.
 * ReadBoundedFile checks the path's kind before opening and again on the open descriptor, then
 * ReadUpTo collects the bytes and the size is checked once more. A refusal puts a sentence for the
 * user in reason; a missing file leaves reason untouched.
 */
#include "BoundedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string KindOf(mode_t mode)
{
	if (S_ISFIFO(mode))
		return "a FIFO";
	if (S_ISCHR(mode) || S_ISBLK(mode))
		return "a device";
	if (S_ISDIR(mode))
		return "a folder";
	if (S_ISSOCK(mode))
		return "a socket";
	if (S_ISLNK(mode))
		return "a symbolic link";
	return "not a plain file";
}

class Descriptor {
public:
	explicit Descriptor(int fd) : fFd(fd) {}
	~Descriptor()
	{
		if (fFd >= 0)
			close(fFd);
	}
	Descriptor(const Descriptor&) = delete;
	Descriptor& operator=(const Descriptor&) = delete;
	int Get() const { return fFd; }

private:
	const int fFd;
};

// At most bound + 1 bytes: one more than the bound says the file is larger.
bool ReadUpTo(int fd, std::size_t bound, std::string* text, int* error)
{
	text->clear();
	char buffer[65536];
	while (text->size() <= bound) {
		// With a bound of 10 this asks for at most 11 bytes in all: a 10-byte file ends at 10,
		// while a larger one reaches 11 and the caller refuses it.
		const std::size_t want = std::min(sizeof buffer, bound + 1 - text->size());
		const ssize_t got = read(fd, buffer, want);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0) {
			*error = errno;
			return false;
		}
		if (got == 0)
			break;
		text->append(buffer, std::size_t(got));
	}
	// ~/.netrc holds passwords: no copy stays behind on the stack.
	explicit_bzero(buffer, sizeof buffer);
	return true;
}

std::string TooLarge(const BoundedFileRules& rules)
{
	return rules.name + " is larger than " + SizeText(rules.bound) + ", the most it may be";
}

std::string NotPlain(const BoundedFileRules& rules, mode_t mode)
{
	return rules.name + " is " + KindOf(mode) + ", not a plain file";
}

}	// namespace

std::string SizeText(std::size_t bytes)
{
	// Uses a unit only when it divides evenly: 4194304 gives "4 MiB", 2048 gives "2 KiB", but 1536
	// stays "1536 bytes".
	if (bytes >= kMiB && bytes % kMiB == 0)
		return std::to_string(bytes / kMiB) + " MiB";
	if (bytes >= 1024 && bytes % 1024 == 0)
		return std::to_string(bytes / 1024) + " KiB";
	return std::to_string(bytes) + " bytes";
}

FileRead ReadBoundedFile(const std::string& path, const BoundedFileRules& rules,
	std::string* text, std::string* reason, struct stat* info)
{
	text->clear();
	struct stat seen{};
	// Failures other than ENOENT fall through to open, whose errno then supplies the reason.
	const int looked = rules.followLink ? stat(path.c_str(), &seen) : lstat(path.c_str(), &seen);
	if (looked != 0 && errno == ENOENT)
		return FileRead::Missing;
	// Not opened at all when it is no plain file: opening some devices does things.
	if (looked == 0 && !S_ISREG(seen.st_mode)) {
		*reason = NotPlain(rules, seen.st_mode);
		return FileRead::Refused;
	}
	// O_NONBLOCK keeps open from hanging if a FIFO has taken the file's place since the look;
	// O_NOFOLLOW makes it fail on a link.
	const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
		| (rules.followLink ? 0 : O_NOFOLLOW);
	const Descriptor fd(open(path.c_str(), flags));
	if (fd.Get() < 0) {
		if (errno == ENOENT)
			return FileRead::Missing;
		*reason = rules.name + " cannot be read: " + std::strerror(errno);
		return FileRead::Refused;
	}
	// It may have been replaced since the look: what counts is what was opened.
	if (fstat(fd.Get(), &seen) != 0 || !S_ISREG(seen.st_mode)) {
		*reason = NotPlain(rules, seen.st_mode);
		return FileRead::Refused;
	}
	if (std::size_t(seen.st_size) > rules.bound) {
		*reason = TooLarge(rules);
		return FileRead::Refused;
	}
	int error = 0;
	if (!ReadUpTo(fd.Get(), rules.bound, text, &error)) {
		*reason = rules.name + " cannot be read: " + std::strerror(error);
		return FileRead::Refused;
	}
	// The file can grow after fstat, so the bytes actually read are counted too, and no partial
	// text is handed back.
	if (text->size() > rules.bound) {
		text->clear();
		*reason = TooLarge(rules);
		return FileRead::Refused;
	}
	if (info != nullptr)
		*info = seen;
	return FileRead::Read;
}
