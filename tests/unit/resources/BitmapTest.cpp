// BBitmap: size from the bounds, zeroed pixels, refusal of what it cannot hold,
// and pixel memory that outlives the bitmap while the display holds it.
#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include <Bitmap.h>

namespace {

// Constructs bitmaps from bounds and a colour space and checks what their accessors then report.
// Accepted bounds must give zeroed pixels of the expected size, while refused ones must give an
// error, null pointers and zero sizes. The last test follows the PixelBuffer from Pixels(), which
// is shared with the bitmap and must survive it.
TEST(Bitmap, SizeFollowsTheBoundsEdgesIncluded)
{
	// Sizes count both edges: columns 10 to 19 are 10 pixels and rows 20 to 24 are 5, so a row
	// takes 40 bytes and the bitmap 200. A right edge of kMaxDimension - 1 is exactly
	// kMaxDimension pixels, the widest accepted.
	const struct {
		const char* what;
		BRect bounds;
		color_space space;
		int32 bytesPerRow;
		int32 bitsLength;
	} cases[] = {
		{"banner frame", BRect(0, 0, 443, 99), B_RGB32, 444 * 4, 444 * 4 * 100},
		{"one pixel", BRect(0, 0, 0, 0), B_RGB32, 4, 4},
		{"bounds away from the origin", BRect(10, 20, 19, 24), B_RGB32, 40, 200},
		{"with alpha", BRect(0, 0, 31, 31), B_RGBA32, 128, 4096},
		{"widest", BRect(0, 0, BBitmap::kMaxDimension - 1, 0), B_RGB32,
			BBitmap::kMaxDimension * 4, BBitmap::kMaxDimension * 4},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		BBitmap bitmap(c.bounds, c.space);
		ASSERT_TRUE(bitmap.IsValid());
		EXPECT_EQ(bitmap.InitCheck(), B_OK);
		EXPECT_EQ(bitmap.Bounds(), c.bounds);
		EXPECT_EQ(bitmap.ColorSpace(), c.space);
		EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), c.bitsLength);
		ASSERT_NE(bitmap.Bits(), nullptr);
		const auto* bytes = static_cast<const uint8*>(bitmap.Bits());
		for (int32 i = 0; i < bitmap.BitsLength(); i++)
			ASSERT_EQ(bytes[i], 0) << "byte " << i;
		const auto pixels = bitmap.Pixels();
		ASSERT_NE(pixels, nullptr);
		EXPECT_EQ(pixels->Width(), c.bounds.PixelWidth());
		EXPECT_EQ(pixels->Height(), c.bounds.PixelHeight());
		// Same address, not a copy: what is drawn through Bits() is what a holder of Pixels()
		// sees.
		EXPECT_EQ(pixels->Bits(), bitmap.Bits());
	}
}

TEST(Bitmap, WhatItCannotHoldLeavesItInvalidAndEmpty)
{
	// Comparisons with NaN are false, so a test such as right < left would not catch it.
	const float nan = std::nanf("");
	// An edge at kMaxDimension makes one pixel more than the limit. 1e30 does not fit an int32, so
	// it has to be refused before any conversion to one.
	const struct {
		const char* what;
		BRect bounds;
		color_space space;
	} cases[] = {
		{"no colour space", BRect(0, 0, 9, 9), B_NO_COLOR_SPACE},
		{"unknown colour space", BRect(0, 0, 9, 9), color_space(0x1234)},
		{"palette indices", BRect(0, 0, 9, 9), B_CMAP8},
		{"default, empty bounds", BRect(), B_RGB32},
		{"right before left", BRect(10, 0, 5, 9), B_RGB32},
		{"bottom before top", BRect(0, 10, 9, 5), B_RGB32},
		{"too wide", BRect(0, 0, BBitmap::kMaxDimension, 0), B_RGB32},
		{"too tall", BRect(0, 0, 0, BBitmap::kMaxDimension), B_RGB32},
		{"far too large", BRect(0, 0, 1e30f, 1e30f), B_RGB32},
		{"not a number", BRect(0, 0, nan, 9), B_RGB32},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		BBitmap bitmap(c.bounds, c.space);
		EXPECT_FALSE(bitmap.IsValid());
		EXPECT_NE(bitmap.InitCheck(), B_OK);
		EXPECT_EQ(bitmap.Bits(), nullptr);
		EXPECT_EQ(bitmap.BitsLength(), 0);
		EXPECT_EQ(bitmap.BytesPerRow(), 0);
		EXPECT_EQ(bitmap.Pixels(), nullptr);
	}
}

TEST(Bitmap, PixelsHandedOnStayValidAfterTheBitmapIsDeleted)
{
	// 4 x 2 pixels of 4 bytes: 16 bytes a row, 32 in all.
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, 3, 1), B_RGB32);
	std::memset(bitmap->Bits(), 0x5A, std::size_t(bitmap->BitsLength()));
	std::shared_ptr<const PixelBuffer> held = bitmap->Pixels();
	bitmap.reset();

	ASSERT_NE(held, nullptr);
	// One owner left: the deleted bitmap gave up its share and nothing else kept one.
	EXPECT_EQ(held.use_count(), 1);
	EXPECT_EQ(held->Width(), 4);
	EXPECT_EQ(held->Height(), 2);
	EXPECT_EQ(held->BytesPerRow(), 16);
	EXPECT_EQ(held->ColorSpace(), B_RGB32);
	ASSERT_EQ(held->Length(), 32u);
	for (std::size_t i = 0; i < held->Length(); i++)
		EXPECT_EQ(held->Bits()[i], 0x5A);
}

}	// namespace
