// Colours and pixel formats.
// The program gives colours as red, green, blue, alpha (0 to 255 each); bitmaps
// hold 32-bit pixels.
#pragma once

#include <SupportDefs.h>

struct rgb_color {
	uint8 red = 0;
	uint8 green = 0;
	uint8 blue = 0;
	uint8 alpha = 255;

	constexpr bool operator==(const rgb_color&) const = default;
};

constexpr rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
	return rgb_color{red, green, blue, alpha};
}

// Pixel formats: B_RGB32 is B, G, R, unused per pixel in memory (0xffRRGGBB as a
// little-endian 32-bit word); B_RGBA32 the same with alpha.
enum color_space : uint32 {
	B_NO_COLOR_SPACE = 0x0000,
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
	B_CMAP8 = 0x0004,
};
