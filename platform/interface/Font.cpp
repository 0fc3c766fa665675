/*
 * Compares fonts by exact size and case-sensitive names; a null name is stored as an empty one, so
 * the two compare equal.
 */
#include "Font.h"

#include <cstring>

namespace {

const BFont gPlainFont(12);

}

const BFont* be_plain_font = &gPlainFont;

void BFont::SetFamilyAndStyle(const char* family, const char* style)
{
	fFamily.SetTo(family != nullptr ? family : "");
	fStyle.SetTo(style != nullptr ? style : "");
}

bool BFont::operator==(const BFont& other) const
{
	return fSize == other.fSize && std::strcmp(fFamily.String(), other.fFamily.String()) == 0
		&& std::strcmp(fStyle.String(), other.fStyle.String()) == 0;
}
