// The check of an address list that the composer makes before GMime may parse
// one: it says whether the text is a list of addresses as RFC 5322 writes them,
// and builds nothing. Parsing is GMime's job (MailCompose.cpp).
#pragma once

#include <string>

// Groups do not nest in a message header at all; GMime takes nested ones, one
// level of recursion each, and runs out of stack some tens of thousands deep.
constexpr int kMaxGroupDepth = 16;

// Our own check of an address list, made before GMime may parse it: the forms of
// RFC 5322 (mailboxes, "Name <addr>", quoted strings, comments, domain literals,
// groups, UTF-8 in names and addresses) and nothing else. GMime's parser recurses
// once per group and leaks what it has built when it refuses some malformed
// lists, so it is given only lists that pass here. Groups may nest (GMime takes
// them) up to kMaxGroupDepth, which keeps this check's own recursion small too.
enum class AddressCheck { Valid, TooDeep, Invalid };
AddressCheck CheckAddressList(const std::string& text);
