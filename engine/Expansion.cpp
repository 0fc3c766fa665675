#include "Expansion.h"

#include <cstdint>
#include <cstdlib>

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
	BString scratch;
	for (const char* p = data; *p != '\0'; p++) {
		if (*p != '%') {
			scratch.Append(*p);
			continue;
		}
		switch (p[1]) {
			case 'T':
				for (int n = 0; n < vPHD; n++)
					scratch.Append("Dr. ");
				scratch.Append(target);
				p++;
				break;
			case 'F':
				scratch.Append(from);
				p++;
				break;
			case 'I':
				scratch.Append(insults[std::uint32_t(std::rand()) % is]);
				p++;
				break;
			default:
				scratch.Append('%');
				break;
		}
	}
	if (caps != 0)
		scratch.ToUpper();
	S.Append(scratch);
}
