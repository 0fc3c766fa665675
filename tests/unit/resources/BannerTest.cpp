// The five banner frames: baseline JFIF images that decode to 444 x 100 pixels.
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <Resources.h>
#include <TranslationUtils.h>

#include "ResourceTestData.h"

namespace {

// Checks the RAWT images in two stages: first the stored JPEG bytes, found with find_resource and
// read by ReadJpegLayout, then the BBitmap that GetBitmap decodes from them. Further tests cover
// separate ownership, look-ups that must fail and pixels first used from several threads. Loops
// over ids 1 to 5 put the id in a SCOPED_TRACE, so a failure tells which frame it came from.
TEST(Banner, EveryFrameIsABaselineJfifOf444By100WithThreeComponents)
{
	for (int32 id = 1; id <= 5; id++) {
		SCOPED_TRACE("RAWT " + std::to_string(id));
		std::size_t size = 0;
		const void* data = find_resource(FourCC("RAWT"), id, &size);
		ASSERT_NE(data, nullptr);
		const auto layout = ReadJpegLayout(ToBytes(data, size));
		ASSERT_TRUE(layout.has_value());
		EXPECT_TRUE(layout->jfif);
		// One frame header before the first scan; with more, the sizes below would be those of the
		// last one read.
		EXPECT_EQ(layout->frameCount, 1);
		EXPECT_EQ(layout->frameMarker, 0xC0);
		EXPECT_EQ(layout->precision, 8);
		EXPECT_EQ(layout->components, 3);
		EXPECT_EQ(layout->width, 444);
		EXPECT_EQ(layout->height, 100);
	}
}

TEST(Banner, EveryFrameDecodesToAn444By100Rgb32Bitmap)
{
	for (int32 id = 1; id <= 5; id++) {
		SCOPED_TRACE("RAWT " + std::to_string(id));
		std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(FourCC("RAWT"), id));
		ASSERT_NE(bitmap, nullptr);
		ASSERT_TRUE(bitmap->IsValid());
		// BRect edges are inclusive, so 444 columns end at 443 and 100 rows at 99. Rows carry no
		// padding: 444 * 4 = 1776 bytes each.
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 443, 99));
		EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
		EXPECT_EQ(bitmap->BytesPerRow(), 444 * 4);
		EXPECT_EQ(bitmap->BitsLength(), 444 * 4 * 100);

		// A real picture: opaque everywhere, and not one flat colour.
		const auto* pixels = static_cast<const uint8*>(bitmap->Bits());
		bool allOpaque = true;
		bool varies = false;
		// Steps one pixel at a time, with alpha in byte 3. A single pixel that is not opaque
		// clears allOpaque for good; a single one unlike the first pixel sets varies for good.
		for (int32 i = 0; i < bitmap->BitsLength(); i += 4) {
			allOpaque = allOpaque && pixels[i + 3] == 255;
			varies = varies || pixels[i] != pixels[0] || pixels[i + 1] != pixels[1]
				|| pixels[i + 2] != pixels[2];
		}
		EXPECT_TRUE(allOpaque);
		EXPECT_TRUE(varies);
	}
}

TEST(Banner, EachCallGivesANewBitmapOfItsOwn)
{
	std::unique_ptr<BBitmap> first(BTranslationUtils::GetBitmap(FourCC("RAWT"), 2));
	std::unique_ptr<BBitmap> second(BTranslationUtils::GetBitmap(FourCC("RAWT"), 2));
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	// Equal pictures in separate memory: drawing into one caller's bitmap must not show in
	// another's.
	EXPECT_NE(first->Bits(), second->Bits());
	EXPECT_EQ(std::memcmp(first->Bits(), second->Bits(), std::size_t(first->BitsLength())), 0);
}

TEST(Banner, ResourcesThatAreNotThereOrNotImagesGiveNoBitmap)
{
	// Ids 0 and 6 lie just outside the frames' range.
	const struct {
		const char* type;
		int32 id;
	} cases[] = {
		{"RAWT", 0},
		{"RAWT", 6},
		{"JPEG", 1},
		{"MIMS", 1},	// present, but a string
		{"APPV", 1},	// present, but version records
		{"ICON", 101},	// present, raw palette indices, no image format
	};
	for (const auto& c : cases)
		EXPECT_EQ(BTranslationUtils::GetBitmap(TypeCode(c.type), c.id), nullptr) << c.type << c.id;
}

TEST(Banner, PixelsFirstAskedForOnManyThreadsAtOnceAreDecodedOnceAndWhole)
{
	// A frame's pixels are decoded on first use; threads asking together all get
	// the same memory, holding what decoding the same bytes at once gives.
	for (int32 id = 1; id <= 5; id++) {
		SCOPED_TRACE("RAWT " + std::to_string(id));
		std::size_t size = 0;
		const void* data = find_resource(FourCC("RAWT"), id, &size);
		std::unique_ptr<BBitmap> atOnce(BTranslationUtils::GetBitmap(data, size));
		std::unique_ptr<BBitmap> lazy(BTranslationUtils::GetBitmap(FourCC("RAWT"), id));
		ASSERT_NE(atOnce, nullptr);
		ASSERT_NE(lazy, nullptr);
		// Sized before the threads start, so each writes its own element without a lock and the
		// vector never reallocates.
		std::vector<const void*> seen(4, nullptr);
		std::vector<std::thread> threads;
		for (std::size_t i = 0; i < seen.size(); i++)
			threads.emplace_back([&, i] { seen[i] = std::as_const(*lazy).Bits(); });
		// The lambdas hold seen and lazy by reference, so the threads must end before the results
		// are read.
		for (std::thread& thread : threads)
			thread.join();
		ASSERT_NE(seen[0], nullptr);
		for (const void* bits : seen)
			EXPECT_EQ(bits, seen[0]);
		ASSERT_EQ(lazy->BitsLength(), atOnce->BitsLength());
		EXPECT_EQ(std::memcmp(seen[0], atOnce->Bits(), std::size_t(atOnce->BitsLength())), 0);
	}
}

}	// namespace
