/*
 * Allocates zeroed pixel memory for given bounds, or wraps a buffer made elsewhere, and answers
 * questions about it from that shared buffer. The status is settled during construction. When
 * there is no buffer, the accessors give 0 or null instead of failing.
 */
#include "Bitmap.h"

#include <new>
#include <utility>

static int32 BytesPerPixel(color_space space)
{
	switch (space) {
		case B_RGB32:
		case B_RGBA32:
			return 4;
		default:
			// No other colour space is drawn by the program.
			return 0;
	}
}

BBitmap::BBitmap(BRect bounds, color_space space)
	:
	fBounds(bounds),
	fColorSpace(space)
{
	const int32 bytesPerPixel = BytesPerPixel(space);
	if (bytesPerPixel == 0) {
		fStatus = B_BAD_VALUE;
		return;
	}
	// Compared as floats first so that huge or NaN bounds never reach an int cast.
	const float width = bounds.right - bounds.left + 1;
	const float height = bounds.bottom - bounds.top + 1;
	// Written as a negated conjunction because comparisons with NaN are false, so NaN bounds are
	// refused too.
	if (!(width >= 1 && width <= kMaxDimension && height >= 1 && height <= kMaxDimension)) {
		fStatus = B_BAD_VALUE;
		return;
	}

	const int32 pixelWidth = bounds.PixelWidth();
	const int32 pixelHeight = bounds.PixelHeight();
	const int32 bytesPerRow = pixelWidth * bytesPerPixel;
	// Bounds of (0, 0, 443, 99) give 444 * 4 = 1776 bytes per row and 177600 in all. The largest
	// size allowed, 16384 x 16384, gives 1073741824, which still fits the int32 of BitsLength().
	const std::size_t length = std::size_t(bytesPerRow) * std::size_t(pixelHeight);
	std::unique_ptr<uint8[]> bits(new (std::nothrow) uint8[length]());
	if (bits == nullptr) {
		fStatus = B_NO_MEMORY;
		return;
	}
	fPixels = std::make_shared<PixelBuffer>(pixelWidth, pixelHeight, bytesPerRow, space,
		std::move(bits));
	fStatus = B_OK;
}

// fPixels is declared last in the class, so the colour space and status are read from the argument
// before it is moved away.
BBitmap::BBitmap(BRect bounds, std::shared_ptr<PixelBuffer> pixels)
	:
	fBounds(bounds),
	fColorSpace(pixels != nullptr ? pixels->ColorSpace() : B_NO_COLOR_SPACE),
	fStatus(pixels != nullptr ? B_OK : B_BAD_VALUE),
	fPixels(std::move(pixels))
{
}

int32 BBitmap::BytesPerRow() const
{
	return fPixels != nullptr ? fPixels->BytesPerRow() : 0;
}

int32 BBitmap::BitsLength() const
{
	return fPixels != nullptr ? int32(fPixels->Length()) : 0;
}

void* BBitmap::Bits()
{
	return fPixels != nullptr ? fPixels->Bits() : nullptr;
}

const void* BBitmap::Bits() const
{
	return fPixels != nullptr ? fPixels->Bits() : nullptr;
}
