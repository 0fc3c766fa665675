#include "TranslationUtils.h"

#include <climits>
#include <memory>

#include <turbojpeg.h>

#include <Resources.h>

namespace {

struct DecoderDeleter {
	void operator()(void* handle) const { tjDestroy(handle); }
};
using Decoder = std::unique_ptr<void, DecoderDeleter>;

bool LooksLikeJPEG(const unsigned char* data, std::size_t length)
{
	return length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Decodes a whole JPEG image. Warnings count as failures: libjpeg turns truncated
// or damaged data into a partly grey picture with a warning, and a banner frame
// is better missing than shown half broken.
BBitmap* DecodeJPEG(const unsigned char* data, std::size_t length)
{
	if (length > ULONG_MAX)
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

	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), B_RGB32);
	if (!bitmap->IsValid())
		return nullptr;
	// TJPF_BGRA is the B_RGB32 byte order with the fourth byte always 255.
	if (tjDecompress2(decoder.get(), data, static_cast<unsigned long>(length),
			static_cast<unsigned char*>(bitmap->Bits()), width, bitmap->BytesPerRow(), height,
			TJPF_BGRA, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
		return nullptr;
	return bitmap.release();
}

}	// namespace

BBitmap* BTranslationUtils::GetBitmap(uint32 type, int32 id)
{
	std::size_t length = 0;
	const void* data = find_resource(type, id, &length);
	if (data == nullptr)
		return nullptr;
	return GetBitmap(data, length);
}

BBitmap* BTranslationUtils::GetBitmap(const void* data, std::size_t length)
{
	const auto* bytes = static_cast<const unsigned char*>(data);
	if (bytes == nullptr || !LooksLikeJPEG(bytes, length))
		return nullptr;
	return DecodeJPEG(bytes, length);
}
