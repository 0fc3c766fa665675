// Where the mail kit keeps what it learns while it runs (the mail log, the last
// failure): a folder private to the user, $XDG_STATE_HOME/vexomat, by default
// ~/.local/state/vexomat.
#pragma once

#include <string>

// The path of name in that folder; empty when there is no home to put it in.
std::string MailStatePath(const std::string& name);
