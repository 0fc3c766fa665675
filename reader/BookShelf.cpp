/*
 * Turns book names into paths and folders into a list of books by looking at the disk afresh on
 * each call. BookFolders works out an ordered folder list from the environment; FindBook and
 * ListBooks both walk it in that order and both take regular files alone, so that a name listed by
 * one is found at the same path by the other.
 */
#include "BookShelf.h"

#include <algorithm>
#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr std::string_view kExtension = ".toml";
constexpr char kBooksFolder[] = "/vexomat/books";

bool IsFile(const std::string& path)
{
	// stat follows symbolic links, so a link to a regular file counts, while a folder called
	// x.toml does not.
	struct stat info {};
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folders of a colon-separated list; relative ones are left out, as the
// base directory rules say.
void AddFolders(std::string_view list, std::vector<std::string>& folders)
{
	while (!list.empty()) {
		const std::size_t colon = list.find(':');
		// Without a colon, substr takes all that is left. "/a:b:/c" adds the folders under /a and
		// /c; "b" and empty items fail the test for a leading slash.
		const std::string_view folder = list.substr(0, colon);
		if (folder.starts_with('/'))
			folders.push_back(std::string(folder) + kBooksFolder);
		list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
	}
}

}	// namespace

bool IsBookName(std::string_view name)
{
	// The length 2 is needed: without it the view would end at the NUL and NUL would not be
	// searched for.
	return !name.empty() && name != "." && name != ".."
		&& name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::vector<std::string> BookFolders()
{
	std::vector<std::string> folders;
	const char* const dataHome = std::getenv("XDG_DATA_HOME");
	const char* const home = std::getenv("HOME");
	if (dataHome != nullptr && dataHome[0] == '/')
		folders.push_back(std::string(dataHome) + kBooksFolder);
	else if (home != nullptr && home[0] == '/')
		folders.push_back(std::string(home) + "/.local/share" + kBooksFolder);
	const char* const dataDirs = std::getenv("XDG_DATA_DIRS");
	AddFolders(dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share",
		folders);
	return folders;
}

std::optional<std::string> FindBook(std::string_view name)
{
	if (!IsBookName(name))
		return std::nullopt;
	for (const std::string& folder : BookFolders()) {
		std::string path = folder + "/" + std::string(name) + std::string(kExtension);
		if (IsFile(path))
			return path;
	}
	return std::nullopt;
}

std::vector<ShelvedBook> ListBooks()
{
	std::vector<ShelvedBook> books;
	for (const std::string& folder : BookFolders()) {
		DIR* const dir = opendir(folder.c_str());
		if (dir == nullptr)
			continue;
		std::vector<ShelvedBook> here;
		while (const dirent* const entry = readdir(dir)) {
			const std::string_view file = entry->d_name;
			// A file called just ".toml" would have an empty name, which IsBookName refuses.
			if (!file.ends_with(kExtension) || file.size() == kExtension.size())
				continue;
			const std::string name(file.substr(0, file.size() - kExtension.size()));
			// Only earlier folders need searching, since one folder cannot hold the same file name
			// twice.
			const bool known = std::any_of(books.begin(), books.end(),
				[&name](const ShelvedBook& book) { return book.name == name; });
			std::string path = folder + "/" + std::string(file);
			if (!known && IsFile(path))
				here.push_back(ShelvedBook{name, std::move(path)});
		}
		closedir(dir);
		books.insert(books.end(), here.begin(), here.end());
	}
	std::sort(books.begin(), books.end(),
		[](const ShelvedBook& a, const ShelvedBook& b) { return a.name < b.name; });
	return books;
}
