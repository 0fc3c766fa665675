/*
 * Keeps the name of the chosen book in a small settings file. Reading takes a bounded number of
 * bytes, walks them line by line and falls back to the empty name when nothing usable is found.
 * Writing checks the name, makes the folders, fills a temporary file beside the target and renames
 * it over the target, so a reader meets either the old file or the new one.
 */
#include "BookChoice.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <HomeDirectory.h>

#include "BookShelf.h"

namespace {

// Far more than a group and a name take.
constexpr std::size_t kMostChoiceBytes = 4096;

std::string_view Trimmed(std::string_view text)
{
	const std::size_t start = text.find_first_not_of(" \t\r");
	if (start == std::string_view::npos)
		return {};
	return text.substr(start, text.find_last_not_of(" \t\r") + 1 - start);
}

std::string ReadBounded(const std::string& path)
{
	// Non-blocking, so that opening a FIFO does not wait for a writer.
	const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
		return {};
	struct stat info {};
	std::string bytes;
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
		&& std::size_t(info.st_size) <= kMostChoiceBytes) {
		bytes.resize(kMostChoiceBytes);
		const ssize_t n = read(fd, bytes.data(), bytes.size());
		bytes.resize(n > 0 ? std::size_t(n) : 0);
	}
	close(fd);
	return bytes;
}

bool MakeFolders(const std::string& path)
{
	// The search starts at 1 to pass over the root slash, and the part after the last slash is the
	// file, which is not made here: /a/b/book.conf makes /a and /a/b.
	for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
		slash = path.find('/', slash + 1)) {
		const std::string folder = path.substr(0, slash);
		if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
			return false;
	}
	return true;
}

}	// namespace

std::string BookChoicePath()
{
	const char* const config = std::getenv("XDG_CONFIG_HOME");
	// A relative XDG_CONFIG_HOME counts as not set.
	const std::string folder = config != nullptr && config[0] == '/'
		? std::string(config) : home_directory() + "/.config";
	return folder + "/vexomat/book.conf";
}

std::string ReadBookChoice(const std::string& path)
{
	const std::string bytes = ReadBounded(path);
	std::string_view rest = bytes;
	bool inGroup = false;
	while (!rest.empty()) {
		const std::size_t end = rest.find('\n');
		const std::string_view line = Trimmed(rest.substr(0, end));
		rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
		if (line.starts_with('['))
			inGroup = line == "[Book]";
		else if (inGroup && line.starts_with("Name=")) {
			// The first Name in the group decides, even when it is refused; a later one is not
			// tried.
			const std::string name(Trimmed(line.substr(5)));
			return IsBookName(name) ? name : std::string();
		}
	}
	return {};
}

bool WriteBookChoice(const std::string& path, const std::string& name, std::string* problem)
{
	const auto fail = [&](const std::string& what) {
		*problem = what + " " + path + ": " + std::strerror(errno);
		return false;
	};
	if (!name.empty() && !IsBookName(name)) {
		*problem = "'" + name + "' is not the name of a book";
		return false;
	}
	if (!MakeFolders(path))
		return fail("cannot make the folder of");
	std::string temporary = path + ".saving-XXXXXX";
	const int fd = mkstemp(temporary.data());
	if (fd < 0)
		return fail("cannot write");
	const std::string text = "[Book]\nName=" + name + "\n";
	// The text is synced before the rename, so that a crash does not leave the new name on a file
	// whose bytes never reached the disk.
	const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size())
		&& fsync(fd) == 0;
	// close and unlink may change errno, so the cause is kept for the message.
	const int error = errno;
	close(fd);
	if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
		const int renameError = written ? errno : error;
		unlink(temporary.c_str());
		errno = renameError;
		return fail("cannot write");
	}
	return true;
}
