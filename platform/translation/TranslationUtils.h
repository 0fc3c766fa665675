// BTranslationUtils: turns the executable's image resources into bitmaps.
// The program relies on GetBitmap('RAWT', id) giving it a new, decoded banner frame
// that it owns, or null when that resource is missing or is not an image we can
// decode; it never fails any other way. JPEG is the one format we decode.
#pragma once

#include <cstddef>

#include <Bitmap.h>
#include <SupportDefs.h>

class BTranslationUtils {
public:
	// The resource of `type` and `id`, decoded into a new B_RGB32 bitmap with bounds
	// (0, 0, width - 1, height - 1) that the caller deletes; null when the executable
	// has no such resource or its data is not a whole, decodable image. The image
	// is checked whole here; its pixels are decoded when they are first asked for.
	static BBitmap* GetBitmap(uint32 type, int32 id);

	// The same for image data in memory: `length` bytes at `data`.
	static BBitmap* GetBitmap(const void* data, std::size_t length);

	BTranslationUtils() = delete;
};
