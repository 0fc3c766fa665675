// Turns an RGBA picture into a palette icon: one byte per pixel, each an index
// into the system palette of platform/interface/Palette.h, rows from the top.
// Pixels less than half covered become the transparent index. Nearest colour,
// no dithering: at 16 and 32 pixels dithering only adds noise.
//
//   quantise-icon WIDTH HEIGHT IN.rgba OUT.raw [PREVIEW.rgba]
//
// PREVIEW gets the icon back as RGBA, in the palette's colours, so the desktop
// PNGs at these sizes show exactly what the program shows.
#include <Palette.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
	if (argc != 5 && argc != 6) {
		std::fprintf(stderr, "usage: quantise-icon WIDTH HEIGHT IN.rgba OUT.raw [PREVIEW.rgba]\n");
		return 2;
	}
	const long width = std::atol(argv[1]);
	const long height = std::atol(argv[2]);
	std::ifstream in(argv[3], std::ios::binary);
	const std::vector<unsigned char> rgba{std::istreambuf_iterator<char>(in), {}};
	if (width <= 0 || height <= 0 || long(rgba.size()) != width * height * 4) {
		std::fprintf(stderr, "quantise-icon: %s is not %ldx%ld RGBA\n", argv[3], width, height);
		return 1;
	}
	std::vector<unsigned char> indices;
	std::vector<unsigned char> preview;
	for (size_t i = 0; i < rgba.size(); i += 4) {
		const uint8 index = PaletteIndexForColor(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
		const palette_color c = PaletteColor(index);
		indices.push_back(index);
		preview.insert(preview.end(), {c.red, c.green, c.blue, c.alpha});
	}
	std::ofstream(argv[4], std::ios::binary)
		.write(reinterpret_cast<const char*>(indices.data()), std::streamsize(indices.size()));
	if (argc == 6) {
		std::ofstream(argv[5], std::ios::binary)
			.write(reinterpret_cast<const char*>(preview.data()), std::streamsize(preview.size()));
	}
	return 0;
}
