/*
 * Packs plain arguments into a request for the header's template, which appends to S.
 */
#include "Composition.h"

void ComposeFlame(BString& S, int style, const char* target, const char* from,
	int options, const char* flame_text, const PhraseBook& book)
{
	LibcRand random;
	const FlameRequest request{style, FlameNames{target, from, vPHD}, options, &book};
	const ReplyText text{flame_text, nullptr};
	// An empty flame_text still makes a reply, one without bodies.
	ComposeFlame(S, request, flame_text != nullptr ? &text : nullptr, random);
}
