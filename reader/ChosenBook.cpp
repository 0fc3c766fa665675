/*
 * Keeps the last book read beside its file's stamp; a reference from Current holds until a later
 * call replaces or drops that book.
 */
#include "ChosenBook.h"

#include <sys/stat.h>

#include "BookChoice.h"
#include "BookShelf.h"

const PhraseBook& ChosenBook::Current()
{
	const std::string name = ReadBookChoice(fChoicePath);
	const std::optional<std::string> path = name.empty() || name == kBuiltInBookName
		? std::nullopt : FindBook(name);
	struct stat info {};
	if (!path || stat(path->c_str(), &info) != 0) {
		fStamp = FileStamp{};
		fLoaded.reset();
		return kBuiltInBook;
	}
	const FileStamp stamp{*path, info.st_size, info.st_ctim};
	if (!(stamp == fStamp)) {
		// Stored even when the read gives no book, so a broken file is not read again until it
		// changes.
		fStamp = stamp;
		fLoaded = ReadBookFile(*path).book;
	}
	return fLoaded != nullptr ? fLoaded->Book() : kBuiltInBook;
}
