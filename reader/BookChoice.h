// BookChoice: which phrase book the desktop program composes from, as the settings
// program saves it: the file $XDG_CONFIG_HOME/vexomat/book.conf (~/.config when
// that is not set), a key file with one group,
//
//   [Book]
//   Name=office
//
// where Name is a book's name as BookShelf.h finds it. No file, no Name, or a Name
// that is no book's name means the built-in book. The file is read bounded and
// never waited on (a FIFO or a device is no choice). It does not read the book; see
// ChosenBook.h.
#pragma once

#include <string>

std::string BookChoicePath();

// The name the file at path chooses; "" for the built-in book.
std::string ReadBookChoice(const std::string& path);

// Saves name (the built-in book's for "") as the choice, replacing the file at path
// whole and at once. False, with *problem in plain words, when it cannot.
bool WriteBookChoice(const std::string& path, const std::string& name, std::string* problem);
