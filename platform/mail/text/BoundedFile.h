// Reading a file of the mail account (mail.conf, CAFile, ~/.netrc, /etc/mailname)
// without ever waiting on it: it is opened non-blocking, must be a regular file
// (a FIFO, a device or a folder is refused at once, with its reason), and at most
// its bound plus one byte is read, so a huge or endless file costs no more memory
// than the bound. Used by every reader of those files.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

constexpr std::size_t kMiB = std::size_t(1) << 20;

struct BoundedFileRules {
	std::string name;	// the file as a reason names it ("/home/jane/.netrc", "~/.netrc")
	std::size_t bound = kMiB;	// the largest size taken, in bytes
	bool followLink = true;	// false: a symbolic link is refused, not followed
};

enum class FileRead { Read, Missing, Refused };

// Reads path into *text. Missing: there is no such file (nothing in *reason).
// Refused: *reason is one sentence naming the file and what is wrong. *info, when
// given, is what the open file is (its owner and mode, for ~/.netrc's checks).
FileRead ReadBoundedFile(const std::string& path, const BoundedFileRules& rules,
	std::string* text, std::string* reason, struct stat* info = nullptr);

// "1 MiB", "4 MiB", "512 KiB", "100 bytes": a bound as a reason gives it.
std::string SizeText(std::size_t bytes);
