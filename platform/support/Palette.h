// The 8-bit system palette: the colours that one-byte-per-pixel images (the
// program's large and mini icons) index into. Index 255 is not a colour but
// "transparent". The program relies on the table being fixed at build time, so
// an icon drawn once keeps its colours.
//
// Layout: 0..215 a 6 x 6 x 6 colour cube (index = 36 * r + 6 * g + b, each
// step 51), 216..254 a finer ramp of 39 greys (6, 13, ... 249; every eighth
// one repeats a cube grey), 255 transparent.
#pragma once

#include <SupportDefs.h>

#include <array>

struct palette_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;
};

// The index that stands for "no pixel here".
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 255;

inline constexpr int kPaletteCubeSteps = 6;
inline constexpr int kPaletteCubeSize = 216;
inline constexpr int kPaletteGreyCount = 39;

namespace palette_detail {

constexpr std::array<palette_color, 256> MakeSystemPalette()
{
	std::array<palette_color, 256> table{};
	for (int i = 0; i < kPaletteCubeSize; i++) {
		table[i] = {uint8(i / 36 * 51), uint8(i / 6 % 6 * 51), uint8(i % 6 * 51), 255};
	}
	for (int i = 0; i < kPaletteGreyCount; i++) {
		// Evenly between black and white, black and white themselves left out.
		const uint8 level = uint8(((i + 1) * 255 + 20) / (kPaletteGreyCount + 1));
		table[kPaletteCubeSize + i] = {level, level, level, 255};
	}
	table[B_TRANSPARENT_MAGIC_CMAP8] = {255, 255, 255, 0};
	return table;
}

}  // namespace palette_detail

inline constexpr std::array<palette_color, 256> kSystemPalette
	= palette_detail::MakeSystemPalette();

// The colour of one index; index 255 gives alpha 0.
palette_color PaletteColor(uint8 index);

// The opaque index nearest to the colour (never 255).
uint8 PaletteIndexForColor(uint8 red, uint8 green, uint8 blue);

// Index for a colour with coverage: alpha below 128 is transparent.
uint8 PaletteIndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha);
