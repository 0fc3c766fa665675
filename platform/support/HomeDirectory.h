// The user's home folder, for the files kept there (mail settings, ~/.netrc, the
// mail log): $HOME when it is an absolute path, else the password database's entry
// for the effective user; "" when neither gives one.
#pragma once

#include <string>

std::string home_directory();
