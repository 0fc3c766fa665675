// ChosenBook: the phrase book the settings choose (BookChoice.h), for the desktop
// program. Asked before every flame, so that a book chosen in the settings program
// counts from the next flame on; the choice is read again each time (a small file),
// the book only when the choice or the book's file has changed (its path, size or
// time of change). A choice of no book, of a book not found, or of a book with
// errors gives the built-in book, which is never read from anywhere.
// One thread at a time asks it: the one that composes.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include <BookReader.h>
#include <PhraseBook.h>

class ChosenBook {
public:
	explicit ChosenBook(std::string choicePath) : fChoicePath(std::move(choicePath)) {}

	const PhraseBook& Current();

private:
	struct FileStamp {
		std::string path;
		long long size = -1;
		std::timespec changed{};

		bool operator==(const FileStamp& other) const
		{
			return path == other.path && size == other.size
				&& changed.tv_sec == other.changed.tv_sec
				&& changed.tv_nsec == other.changed.tv_nsec;
		}
	};

	const std::string fChoicePath;
	FileStamp fStamp;
	std::unique_ptr<LoadedBook> fLoaded;
};
