/*
 * Maps between palette indexes and colours, going from colour to index by trying every opaque
 * entry.
 */
#include "Palette.h"

palette_color PaletteColor(uint8 index)
{
	return kSystemPalette[index];
}

uint8 PaletteIndexForColor(uint8 red, uint8 green, uint8 blue)
{
	// Weighted distance: the eye forgives an error in blue more than in green.
	int best = 0;
	long bestDistance = -1;
	for (int i = 0; i < B_TRANSPARENT_MAGIC_CMAP8; i++) {
		const palette_color& c = kSystemPalette[i];
		const long dr = long(red) - c.red;
		const long dg = long(green) - c.green;
		const long db = long(blue) - c.blue;
		const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
		// Only a strictly smaller distance replaces the best, so of equal colours the lower index
		// wins: grey 51 gives 43 from the cube, not 223 from the ramp.
		if (bestDistance < 0 || distance < bestDistance) {
			best = i;
			bestDistance = distance;
		}
	}
	return uint8(best);
}

uint8 PaletteIndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	if (alpha < 128)
		return B_TRANSPARENT_MAGIC_CMAP8;
	return PaletteIndexForColor(red, green, blue);
}
