// The From setting as a settings window shows it in two fields, the name and the
// address, and puts it back together: "Name <address>" with the name quoted when it
// holds a character that means something in an address header. Not an address
// parser: the full check is the composer's (MailCompose.h).
#pragma once

#include <string>

// text without the blanks and tabs at its ends.
std::string Trimmed(const std::string& text);

// A display name as an address header takes it: quoted when it holds a character
// that has a meaning there.
std::string QuotedName(const std::string& name);

// A quoted name without its quotes and backslashes; another name as it is.
std::string UnquotedName(const std::string& name);

// "Name <address>" or a bare address, split for the two fields.
void SplitFrom(const std::string& from, std::string* name, std::string* address);
