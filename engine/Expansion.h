// Placeholder expansion: turns one phrase into text appended to a message.
// "%T" becomes vPHD times "Dr. " and the target, "%F" the sender, "%I" an insult
// drawn with one rand() each; any other "%" stays as it is. Inserted text is never
// scanned again. It does not pick phrases; see FlameData.h.
#pragma once

#include <String.h>

// Number of "Dr. " titles put before the target's name. Part of the global option
// state: the options window sets it, the expansion reads it.
extern int vPHD;

// Appends the expansion of data to S; with caps non-zero the expansion (and only
// the expansion) is upper-cased first.
void ExpandPhrase(const char* data, const char* target, const char* from, BString& S,
	int caps);
