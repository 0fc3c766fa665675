// BookReader: reads a phrase book file (TOML) into a book the composition draws
// from (PhraseBook.h), the one reader of every front end: the command line, the
// flame library, the desktop program and the web page. It checks the whole file
// and names each problem by file, line and column in plain words; a problem that
// only breaks a rule the composition relies on (an intro with a newline, a body
// without its trailing space) is a warning, and the book is still read.
// It does not look books up by name or compose; see BookShelf.h and Composition.h.
//
// Bounds: a file of at most kMostBookBytes, a phrase of at most kMostPhraseBytes,
// a table of at most kMostRows rows (PhraseBook.h). A file past them is refused,
// never read further. Built without exceptions; nothing here throws.
//
// The file, for example:
//
//   [book]
//   name = "Office"
//   language = "en"
//   title = "Dr. "             # optional; "Dr. " when left out
//   insults = ["Paper-pusher", "Jargon generator"]
//
//   [educated]                 # and [k12], [cold-fusion]: the three styles
//   intros = ["Dear %T"]
//   bodies = ["Please read the memo. "]
//   outros = ["Regards to your manager."]
//   ends = ["Best,\n%F"]
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <PhraseBook.h>

inline constexpr std::size_t kMostBookBytes = 1 << 20;
inline constexpr std::size_t kMostPhraseBytes = 4096;

// A book read from a file: its phrases, owned here, and the PhraseBook that points
// at them. It never changes once read, so threads may compose from it at once.
class LoadedBook {
public:
	LoadedBook() = default;
	LoadedBook(const LoadedBook&) = delete;
	LoadedBook& operator=(const LoadedBook&) = delete;

	const PhraseBook& Book() const { return fBook; }
	// As the file's [book] table gives them.
	const std::string& Name() const { return fName; }
	const std::string& Language() const { return fLanguage; }

private:
	friend class BookBuilder;

	PhraseBook fBook{};
	std::string fName;
	std::string fLanguage;
	// Every phrase, each ending in its NUL; fRows points into it.
	std::string fText;
	std::vector<const char*> fRows;
};

// One problem of a book file, at line and column (both from 1).
struct BookProblem {
	enum class Kind { Error, Warning };

	Kind kind;
	int line;
	int column;
	std::string message;
};

// The problem as a person reads it: "FILE:LINE:COLUMN: MESSAGE", with "warning: "
// before the message of a warning.
std::string DescribeProblem(std::string_view file, const BookProblem& problem);

struct BookReading {
	// Null when any problem is an error.
	std::unique_ptr<LoadedBook> book;
	// Errors and warnings, in the order they stand in the file.
	std::vector<BookProblem> problems;

	bool HasErrors() const;
};

// Reads a book from the bytes of a file; file names it in the problems.
BookReading ReadBook(std::string_view bytes, std::string_view file);

// Reads the book in the file at path, opened as given. A file that cannot be read,
// or is larger than kMostBookBytes, is one error at 1:1 (the larger one is never
// read past its bound).
BookReading ReadBookFile(const std::string& path);
