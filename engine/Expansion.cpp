#include "Expansion.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

int vPHD = 0;

namespace {

const char* const insults[] = {
	"Pathetic moose twit",
	"Asshole",
	"Peckerhead",
	"Bonehead",
	"Dork",
	"Moron",
	"Geek",
	"Fuckhead",
	"Lamer",
	"Idiot",
	"Pencil-neck geek",
	"Asswipe",
	"Cock-walloper",
};

const std::uint32_t is = 13;

static_assert(sizeof(insults) / sizeof(insults[0]) == is);

}	// namespace

void ExpandPhrase(const char* data, const char* target, const char* from, BString& S,
	int caps)
{
	// Without capitals the expansion can go straight onto the end of S; with them it
	// is built apart, so that only this phrase's text is upper-cased.
	BString scratch;
	BString& out = caps != 0 ? scratch : S;
	const char* p = data;
	while (*p != '\0') {
		const std::size_t run = std::strcspn(p, "%");
		out.Append(p, run);
		p += run;
		if (*p == '\0')
			break;
		switch (p[1]) {
			case 'T':
				for (int n = 0; n < vPHD; n++)
					out.Append("Dr. ");
				out.Append(target);
				p += 2;
				break;
			case 'F':
				out.Append(from);
				p += 2;
				break;
			case 'I':
				out.Append(insults[std::uint32_t(std::rand()) % is]);
				p += 2;
				break;
			default:
				// A lone "%": the next character is read as usual.
				out.Append('%');
				p++;
				break;
		}
	}
	if (caps != 0) {
		scratch.ToUpper();
		S.Append(scratch);
	}
}
