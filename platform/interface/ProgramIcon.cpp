#include "ProgramIcon.h"

#include <cstddef>
#include <utility>

#include <Palette.h>
#include <Resources.h>

// Weak: a program without a resource set (the kits' own tests) has windows too;
// they get no icon of their own.
[[gnu::weak]] const void* find_resource(type_code type, int32 id, std::size_t* size,
	const char** name);

namespace BPrivate {

namespace {

// One square palette icon, rows from the top; null when the resource is missing or
// has the wrong size.
std::shared_ptr<const PixelBuffer> PaletteIcon(type_code type, int side)
{
	if (find_resource == nullptr)
		return nullptr;
	std::size_t size = 0;
	const auto* bytes = static_cast<const uint8*>(find_resource(type, 101, &size, nullptr));
	if (bytes == nullptr || size != std::size_t(side) * std::size_t(side))
		return nullptr;
	const int32 bytesPerRow = side * 4;
	auto bits = std::make_unique<uint8[]>(std::size_t(bytesPerRow) * std::size_t(side));
	for (int i = 0; i < side * side; i++) {
		// B_RGBA32: blue, green, red, alpha in memory.
		const palette_color color = PaletteColor(bytes[i]);
		uint8* pixel = bits.get() + std::size_t(i) * 4;
		pixel[0] = color.blue;
		pixel[1] = color.green;
		pixel[2] = color.red;
		pixel[3] = color.alpha;
	}
	return std::make_shared<const PixelBuffer>(side, side, bytesPerRow, B_RGBA32,
		std::move(bits));
}

}	// namespace

std::vector<std::shared_ptr<const PixelBuffer>> ProgramIcon()
{
	std::vector<std::shared_ptr<const PixelBuffer>> icon;
	for (const auto& [type, side] : {std::pair{FourCC("ICON"), 32}, std::pair{FourCC("MICN"), 16}}) {
		if (auto pixels = PaletteIcon(type, side))
			icon.push_back(std::move(pixels));
	}
	return icon;
}

}	// namespace BPrivate
