// BFont: a font as the views use it: a family and style (empty: the view's
// default) and a size in pixels.
// The program relies on reading a text view's font with GetFontAndColor, on Size()
// and SetSize(), and on handing the font back with SetFontAndColor and B_FONT_ALL.
#pragma once

#include <String.h>
#include <SupportDefs.h>

// What SetFontAndColor takes from the font it is given.
enum : uint32 {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_ALL = 0x000000ff,
};

class BFont {
public:
	BFont() = default;
	explicit BFont(float size) : fSize(size) {}

	// Pixels.
	float Size() const { return fSize; }
	void SetSize(float size) { fSize = size; }

	// Null or empty: the default family and style.
	void SetFamilyAndStyle(const char* family, const char* style);
	const char* Family() const { return fFamily.String(); }
	const char* Style() const { return fStyle.String(); }

	bool operator==(const BFont& other) const;

private:
	BString fFamily;
	BString fStyle;
	float fSize = 12;
};

// The font of text that has no other: the default family at 12 pixels.
extern const BFont* be_plain_font;
