// BBitmap: an image in memory, here the decoded banner frames of the about window.
// The program relies on a bitmap being made once, with its size and colour space,
// and then only drawn: the display takes the pixels by reference count (Pixels()),
// so a frame already sent to the screen stays valid after the BBitmap is deleted.
// It does not draw, scale or convert; it has no view of its own.
#pragma once

#include <cstddef>
#include <memory>

#include <GraphicsDefs.h>
#include <PixelBuffer.h>
#include <Rect.h>
#include <SupportDefs.h>

class BBitmap {
public:
	// A bitmap of bounds.PixelWidth() x bounds.PixelHeight() pixels (a frame covers
	// right - left + 1 pixels, so (0, 0, 443, 99) is 444 x 100), every byte zero.
	// Unsupported colour spaces, empty or absurdly large bounds and failed
	// allocations leave an invalid bitmap: IsValid() false, Bits() null.
	BBitmap(BRect bounds, color_space space);
	// A bitmap of the given pixels (of bounds' size and the buffer's colour space),
	// which may still be being filled: see PixelBuffer. Null pixels: invalid.
	BBitmap(BRect bounds, std::shared_ptr<PixelBuffer> pixels);
	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	status_t InitCheck() const { return fStatus; }
	bool IsValid() const { return fStatus == B_OK; }

	// The bounds given to the constructor.
	BRect Bounds() const { return fBounds; }
	color_space ColorSpace() const { return fColorSpace; }
	int32 BytesPerRow() const;
	int32 BitsLength() const;
	void* Bits();
	const void* Bits() const;

	// The pixel memory, to keep alive for as long as it is drawn; null when invalid.
	std::shared_ptr<const PixelBuffer> Pixels() const { return fPixels; }

	// The largest width or height we make; bigger requests are refused as invalid.
	static constexpr int32 kMaxDimension = 16384;

private:
	const BRect fBounds;
	const color_space fColorSpace;
	status_t fStatus = B_ERROR;
	std::shared_ptr<PixelBuffer> fPixels;
};
