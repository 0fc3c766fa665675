#include "PixelBuffer.h"

#include <utility>

PixelBuffer::PixelBuffer(int32 width, int32 height, int32 bytesPerRow, color_space space,
	std::unique_ptr<uint8[]> bits)
	:
	fWidth(width),
	fHeight(height),
	fBytesPerRow(bytesPerRow),
	fColorSpace(space),
	fBits(std::move(bits))
{
}
