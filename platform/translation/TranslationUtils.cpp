#include "TranslationUtils.h"

#include <climits>
#include <memory>
#include <new>

#include <turbojpeg.h>

#include <Resources.h>

namespace {

struct DecoderDeleter {
	void operator()(void* handle) const { tjDestroy(handle); }
};
using Decoder = std::unique_ptr<void, DecoderDeleter>;

// Pixel memory for a decoded image of a size already checked, not cleared: the
// decoder writes every byte.
std::shared_ptr<PixelBuffer> NewPixels(int width, int height, int32 bytesPerRow)
{
	std::unique_ptr<uint8[]> bits(new (std::nothrow) uint8[std::size_t(bytesPerRow) * height]);
	if (bits == nullptr)
		return nullptr;
	return std::make_shared<PixelBuffer>(width, height, bytesPerRow, B_RGB32, std::move(bits));
}

bool LooksLikeJPEG(const unsigned char* data, std::size_t length)
{
	return length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Decodes a whole JPEG image into `pixels` (width x height, B_RGB32). Warnings
// count as failures: libjpeg turns truncated or damaged data into a partly grey
// picture with a warning, and a banner frame is better missing than shown half
// broken.
bool DecodeJPEGInto(void* decoder, const unsigned char* data, std::size_t length,
	uint8* pixels, int width, int bytesPerRow, int height)
{
	// TJPF_BGRA is the B_RGB32 byte order with the fourth byte always 255.
	return tjDecompress2(decoder, data, static_cast<unsigned long>(length), pixels, width,
			bytesPerRow, height, TJPF_BGRA, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) == 0;
}

// A JPEG image as a bitmap. When `data` lives as long as the program (a
// resource), the pixels are decoded when first asked for, and the whole image is
// checked here at an eighth of its size: that reads every byte of the compressed
// data the way the full decode does (a damaged image fails here, as it would
// there) but leaves out most of the pixel work. Otherwise it is decoded at once.
// Null for missing data or data that is not a JPEG image.
BBitmap* DecodeJPEG(const void* bytes, std::size_t length, bool dataStays)
{
	const auto* data = static_cast<const unsigned char*>(bytes);
	if (data == nullptr || !LooksLikeJPEG(data, length) || length > ULONG_MAX)
		return nullptr;
	Decoder decoder(tjInitDecompress());
	if (decoder == nullptr)
		return nullptr;

	int width = 0;
	int height = 0;
	int subsampling = 0;
	int colorspace = 0;
	if (tjDecompressHeader3(decoder.get(), data, static_cast<unsigned long>(length), &width,
			&height, &subsampling, &colorspace) != 0)
		return nullptr;
	if (width <= 0 || height <= 0 || width > BBitmap::kMaxDimension
		|| height > BBitmap::kMaxDimension)
		return nullptr;
	const int32 bytesPerRow = width * 4;
	if (!dataStays) {
		std::shared_ptr<PixelBuffer> pixels = NewPixels(width, height, bytesPerRow);
		if (pixels == nullptr
			|| !DecodeJPEGInto(decoder.get(), data, length, pixels->Bits(), width,
				bytesPerRow, height))
			return nullptr;
		return new BBitmap(BRect(0, 0, width - 1, height - 1), std::move(pixels));
	}

	const tjscalingfactor eighth{1, 8};
	const int smallWidth = TJSCALED(width, eighth);
	const int smallHeight = TJSCALED(height, eighth);
	std::unique_ptr<uint8[]> small(
		new (std::nothrow) uint8[std::size_t(smallWidth) * 4 * std::size_t(smallHeight)]);
	if (small == nullptr
		|| !DecodeJPEGInto(decoder.get(), data, length, small.get(), smallWidth,
			smallWidth * 4, smallHeight))
		return nullptr;
	small.reset();

	auto pixels = std::make_shared<PixelBuffer>(width, height, bytesPerRow, B_RGB32,
		[data, length, width, height, bytesPerRow](uint8* bits) {
			Decoder full(tjInitDecompress());
			return full != nullptr
				&& DecodeJPEGInto(full.get(), data, length, bits, width, bytesPerRow, height);
		});
	return new BBitmap(BRect(0, 0, width - 1, height - 1), std::move(pixels));
}

}	// namespace

BBitmap* BTranslationUtils::GetBitmap(uint32 type, int32 id)
{
	std::size_t length = 0;
	const void* data = find_resource(type, id, &length);
	return DecodeJPEG(data, length, true);
}

BBitmap* BTranslationUtils::GetBitmap(const void* data, std::size_t length)
{
	return DecodeJPEG(data, length, false);
}
