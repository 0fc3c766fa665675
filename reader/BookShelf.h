// BookShelf: where books are found by name. A name is a file's name without its
// ".toml", looked for in $XDG_DATA_HOME/vexomat/books (~/.local/share when unset)
// and then in each folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share when
// unset), the first found winning. It does not read the books (BookReader.h), and
// knows nothing of the built-in one: a front end takes that name before asking here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A name that may stand for a file: not empty, no '/', not "." or "..", no NUL.
bool IsBookName(std::string_view name);

// The folders looked in, in order.
std::vector<std::string> BookFolders();

// The path of the book called name, or nothing when no folder has it (or the name
// is not one IsBookName takes).
std::optional<std::string> FindBook(std::string_view name);

struct ShelvedBook {
	std::string name;
	std::string path;
};

// Every book in the folders, by name, each name once (the one FindBook gives).
std::vector<ShelvedBook> ListBooks();
