// Decoding image data that is damaged, cut short or not an image at all: the
// answer is null or a whole bitmap, never a crash or a half-decoded picture.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <TranslationUtils.h>

#include "ResourceTestData.h"

namespace {

class Decode : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sFrame = ReadSourceFile("banner/RAWT-1.jpg"); }

	static std::unique_ptr<BBitmap> DecodeBytes(const Bytes& data)
	{
		return std::unique_ptr<BBitmap>(BTranslationUtils::GetBitmap(data.data(), data.size()));
	}

	// Offset of the frame header's height field (SOF0 marker + 5).
	static std::size_t FrameSizeOffset()
	{
		for (std::size_t at = 2; at + 1 < sFrame.size(); at++)
			if (sFrame[at] == 0xFF && sFrame[at + 1] == 0xC0)
				return at + 5;
		return 0;
	}

	static Bytes sFrame;
};

Bytes Decode::sFrame;

TEST_F(Decode, TheWholeFrameDecodes)
{
	ASSERT_GT(sFrame.size(), 1000u);
	const auto bitmap = DecodeBytes(sFrame);
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 443, 99));
}

TEST_F(Decode, DataThatIsNotAJpegGivesNull)
{
	const struct {
		const char* what;
		Bytes data;
	} cases[] = {
		{"nothing", {}},
		{"one byte", {0xFF}},
		{"start of image only", {0xFF, 0xD8}},
		{"start of image and a marker byte", {0xFF, 0xD8, 0xFF}},
		{"start and end of image", {0xFF, 0xD8, 0xFF, 0xD9}},
		{"GIF signature", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
		{"PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D}},
		{"text", ToBytes("application/x-vnd.Orvak-VXT", 28)},
		{"zeros", Bytes(4096, 0)},
		{"JPEG signature then zeros", [] {
			Bytes data(4096, 0);
			data[0] = 0xFF; data[1] = 0xD8; data[2] = 0xFF;
			return data;
		}()},
	};
	for (const auto& c : cases)
		EXPECT_EQ(DecodeBytes(c.data), nullptr) << c.what;
	EXPECT_EQ(BTranslationUtils::GetBitmap(nullptr, 100), nullptr);
}

TEST_F(Decode, AFrameCutShortAnywhereGivesNull)
{
	std::vector<std::size_t> lengths;
	// Every length through the headers, then a spread through the scan, then the
	// last bytes, where only the end-of-image marker is missing.
	for (std::size_t length = 0; length < 700 && length < sFrame.size(); length++)
		lengths.push_back(length);
	for (std::size_t length = 700; length < sFrame.size(); length += 331)
		lengths.push_back(length);
	for (std::size_t cut = 1; cut <= 8; cut++)
		lengths.push_back(sFrame.size() - cut);

	for (std::size_t length : lengths) {
		const Bytes part(sFrame.begin(), sFrame.begin() + std::ptrdiff_t(length));
		EXPECT_EQ(DecodeBytes(part), nullptr) << "first " << length << " bytes";
	}
}

TEST_F(Decode, AFrameHeaderWithImpossibleSizesGivesNull)
{
	const std::size_t at = FrameSizeOffset();
	ASSERT_NE(at, 0u);
	const struct {
		const char* what;
		int width;
		int height;
	} cases[] = {
		{"no rows", 444, 0},
		{"no columns", 0, 100},
		{"65535 square, far beyond what a bitmap holds", 65535, 65535},
		{"taller than the data", 444, 60000},
	};
	for (const auto& c : cases) {
		Bytes data = sFrame;
		data[at] = uint8_t(c.height >> 8);
		data[at + 1] = uint8_t(c.height);
		data[at + 2] = uint8_t(c.width >> 8);
		data[at + 3] = uint8_t(c.width);
		EXPECT_EQ(DecodeBytes(data), nullptr) << c.what;
	}
}

// Damage scattered through the file: whatever the decoder makes of it, the result
// is null or a whole bitmap of the size the header gives; under the sanitizers
// this also shows that no byte outside the data or the bitmap is touched.
TEST_F(Decode, DamagedBytesGiveNullOrAWholeBitmap)
{
	const uint8_t replacements[] = {0x00, 0xFF, 0xD9, 0x7F};
	int decoded = 0;
	int refused = 0;
	for (std::size_t at = 2; at < sFrame.size(); at += 53) {
		for (uint8_t value : replacements) {
			Bytes data = sFrame;
			if (data[at] == value)
				continue;
			data[at] = value;
			const auto bitmap = DecodeBytes(data);
			if (bitmap == nullptr) {
				refused++;
				continue;
			}
			decoded++;
			ASSERT_TRUE(bitmap->IsValid()) << "byte " << at;
			ASSERT_EQ(bitmap->BitsLength(),
				bitmap->BytesPerRow() * bitmap->Bounds().PixelHeight()) << "byte " << at;
		}
	}
	// Both outcomes occur, so the damage reached the decoder's checks.
	EXPECT_GT(refused, 0);
	EXPECT_GT(decoded, 0);
}

}	// namespace
