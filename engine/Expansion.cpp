/*
 * Runs the shared expansion with rand() and the current vPHD.
 */
#include "Expansion.h"

int vPHD = 0;

void ExpandPhrase(const char* data, const char* target, const char* from, BString& S,
	int caps)
{
	LibcRand random;
	ExpandPhrase(data, FlameNames{target, from, vPHD}, S, caps, random);
}
