// The pixel memory of one bitmap, shared between the bitmap (BBitmap) and whoever
// draws it. Rows from the top, BytesPerRow() apart, each pixel in the bitmap's
// colour space. Its size never changes. Write the pixels before the buffer is
// handed to the display; the display only reads them. A buffer may also be made
// lazy: its memory is taken and filled, by the given filler, when its pixels are
// first asked for, on that thread, once; one whose filling failed has none (Bits()
// null).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

class PixelBuffer {
public:
	PixelBuffer(int32 width, int32 height, int32 bytesPerRow, color_space space,
		std::unique_ptr<uint8[]> bits);
	// Fills `bits` (Length() bytes, uncleared) or says it could not.
	using Filler = std::function<bool(uint8* bits)>;
	PixelBuffer(int32 width, int32 height, int32 bytesPerRow, color_space space, Filler filler);
	PixelBuffer(const PixelBuffer&) = delete;
	PixelBuffer& operator=(const PixelBuffer&) = delete;

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	int32 BytesPerRow() const { return fBytesPerRow; }
	color_space ColorSpace() const { return fColorSpace; }
	std::size_t Length() const { return std::size_t(fBytesPerRow) * std::size_t(fHeight); }
	// The pixels, once filled; null when filling failed.
	uint8* Bits() { return Wait() ? fBits.get() : nullptr; }
	const uint8* Bits() const { return Wait() ? fBits.get() : nullptr; }

private:
	enum class State : uint8 { Filled, Failed, Lazy };
	bool Wait() const;
	void Fill() const;

	const int32 fWidth;
	const int32 fHeight;
	const int32 fBytesPerRow;
	const color_space fColorSpace;
	// Set once: at construction, or by the lazy buffer's one Fill().
	mutable std::unique_ptr<uint8[]> fBits;
	mutable std::atomic<State> fState{State::Filled};
	mutable Filler fFiller;
	mutable std::once_flag fFillOnce;
};
