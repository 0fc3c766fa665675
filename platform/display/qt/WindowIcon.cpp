#include "WindowIcon.h"

#include <QImage>
#include <QPixmap>

#include <cstddef>
#include <utility>

#include <Palette.h>
#include <Resources.h>

// Weak: a program without a resource set (the kits' own tests) links the display
// too; it gets no icon of its own.
[[gnu::weak]] const void* find_resource(type_code type, int32 id, std::size_t* size,
	const char** name);

namespace display {

namespace {

// One square palette icon, one byte per pixel, rows from the top; null when the
// resource is missing or has the wrong size.
QPixmap PaletteIcon(type_code type, int side)
{
	if (find_resource == nullptr)
		return QPixmap();
	std::size_t size = 0;
	const auto* bytes = static_cast<const uint8*>(find_resource(type, 101, &size, nullptr));
	if (bytes == nullptr || size != std::size_t(side) * std::size_t(side))
		return QPixmap();
	QImage image(side, side, QImage::Format_ARGB32);
	for (int y = 0; y < side; y++) {
		auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
		for (int x = 0; x < side; x++) {
			// The table itself, not PaletteColor(): the display links before the
			// interface kit.
			const palette_color color = kSystemPalette[bytes[y * side + x]];
			row[x] = qRgba(color.red, color.green, color.blue, color.alpha);
		}
	}
	return QPixmap::fromImage(image);
}

}	// namespace

QIcon ProgramIcon()
{
	QIcon icon;
	for (const auto& [type, side] : {std::pair{FourCC("ICON"), 32}, std::pair{FourCC("MICN"), 16}}) {
		const QPixmap pixmap = PaletteIcon(type, side);
		if (!pixmap.isNull())
			icon.addPixmap(pixmap);
	}
	return icon;
}

}	// namespace display
