// The committed art as the program and the desktop get it: the five banner
// frames (exact byte lengths, baseline JFIF, 444 x 100, three components,
// decodable without a warning despite their padding) and the two palette icons.
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty result and no error, so callers notice it through
// their check of the size or the failed decoding.
Bytes ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return Bytes{std::istreambuf_iterator<char>(in), {}};
}

struct Frame {
	const char* file;
	size_t length;
};

// File RAWT-<n>.jpg is banner frame n - 1.
constexpr Frame kFrames[] = {
	{"RAWT-1.jpg", 13861},
	{"RAWT-2.jpg", 13808},
	{"RAWT-3.jpg", 13833},
	{"RAWT-4.jpg", 12780},
	{"RAWT-5.jpg", 12819},
};

std::string BannerPath(const Frame& frame)
{
	// The directory macro must expand to a string literal, since it is joined to the path by
	// literal concatenation.
	return std::string(VEXOMAT_SOURCE_DIR "/resources/banner/") + frame.file;
}

// The markers in front of the scan, with their segment lengths.
struct Header {
	// Marker code, without its 0xFF, and segment length, in file order up to and including the
	// start of scan.
	std::vector<std::pair<unsigned, unsigned>> segments;
	// Empty when the walk reached the scan; otherwise the segments hold what was read before the
	// trouble.
	std::string error;
};

// Hops from segment to segment by their lengths and stops at 0xDA, since the compressed data after
// the scan header has no lengths to follow.
Header ReadHeader(const Bytes& data)
{
	Header header;
	if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) {
		header.error = "no SOI";
		return header;
	}
	size_t at = 2;
	for (;;) {
		if (at + 4 > data.size() || data[at] != 0xFF) {
			header.error = "segment at " + std::to_string(at) + " is not a marker";
			return header;
		}
		const unsigned marker = data[at + 1];
		// High byte first: 0x00 0x10 is 16. The length counts its own two bytes but not the
		// marker's, so below 2 is impossible, and the segment at 2 with length 16 is followed by
		// one at 2 + 2 + 16 = 20.
		const unsigned length = data[at + 2] << 8 | data[at + 3];
		if (length < 2 || at + 2 + length > data.size()) {
			header.error = "segment at " + std::to_string(at) + " runs past the end";
			return header;
		}
		header.segments.emplace_back(marker, length);
		if (marker == 0xDA)
			return header;
		at += 2 + length;
	}
}

}  // namespace

TEST(BannerFrames, HaveTheirExactLengthsAndBaselineJfifHeaders)
{
	for (const Frame& frame : kFrames) {
		SCOPED_TRACE(frame.file);
		const Bytes data = ReadFile(BannerPath(frame));
		ASSERT_EQ(data.size(), frame.length);
		ASSERT_EQ(data[data.size() - 2], 0xFF);
		ASSERT_EQ(data[data.size() - 1], 0xD9) << "no EOI at the end";

		const Header header = ReadHeader(data);
		ASSERT_EQ(header.error, "");
		ASSERT_GE(header.segments.size(), 3u);
		EXPECT_EQ(header.segments[0].first, 0xE0u) << "APP0 must come first";
		// The text starts after two bytes each for SOI, marker and length. The explicit 5 keeps
		// the closing zero, which is part of the identifier.
		EXPECT_EQ(std::string(data.begin() + 6, data.begin() + 11), std::string("JFIF\0", 5));
		EXPECT_EQ(header.segments[1].first, 0xFEu) << "the padding comment follows APP0";

		int frameHeaders = 0;
		for (const auto& [marker, length] : header.segments) {
			// 0xC4, 0xC8 and 0xCC lie in the same range but do not start a frame.
			const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4
				&& marker != 0xC8 && marker != 0xCC;
			if (!startOfFrame)
				continue;
			frameHeaders++;
			EXPECT_EQ(marker, 0xC0u) << "only baseline (SOF0) frames";
			// Eight bytes for length, precision, height, width and component count, then three for
			// each component: 17.
			EXPECT_EQ(length, 8u + 3 * 3) << "three components";
		}
		EXPECT_EQ(frameHeaders, 1);
	}
}

TEST(BannerFrames, DecodeWithoutWarningsTo444By100Colour)
{
	tjhandle decoder = tjInitDecompress();
	ASSERT_NE(decoder, nullptr);
	// Decoded frames are kept for the comparison at the end, which wraps round: the last is
	// compared with the first.
	std::vector<Bytes> pixels;
	for (const Frame& frame : kFrames) {
		SCOPED_TRACE(frame.file);
		Bytes data = ReadFile(BannerPath(frame));
		int width = 0, height = 0, subsampling = 0, colourspace = 0;
		ASSERT_EQ(tjDecompressHeader3(decoder, data.data(), data.size(), &width, &height,
					  &subsampling, &colourspace),
			0)
			<< tjGetErrorStr2(decoder);
		EXPECT_EQ(width, 444);
		EXPECT_EQ(height, 100);
		EXPECT_EQ(colourspace, TJCS_YCbCr) << "a colour image, not grey";
		Bytes rgb(size_t(width) * height * 3);
		// Pitch 0 means rows without padding, matching the buffer of 444 * 100 * 3 = 133200 bytes.
		// The flag turns a mere warning into a failure.
		ASSERT_EQ(tjDecompress2(decoder, data.data(), data.size(), rgb.data(), width, 0, height,
					  TJPF_RGB, TJFLAG_STOPONWARNING),
			0)
			<< tjGetErrorStr2(decoder);
		pixels.push_back(std::move(rgb));
	}
	tjDestroy(decoder);

	// An animation needs frames that differ from their neighbours.
	for (size_t i = 0; i < pixels.size(); i++)
		EXPECT_NE(pixels[i], pixels[(i + 1) % pixels.size()]) << "frames " << i << " and " << (i + 1) % 5;
}

TEST(PaletteIcons, HaveTheirSizesAndBothTransparentAndOpaquePixels)
{
	struct Icon {
		const char* file;
		int size;
	};
	for (const Icon icon : {Icon{"ICON-101.raw", 32}, Icon{"MICN-101.raw", 16}}) {
		SCOPED_TRACE(icon.file);
		const Bytes data = ReadFile(std::string(VEXOMAT_SOURCE_DIR "/resources/icons/") + icon.file);
		// One byte for each pixel: 1024 for the large icon, 256 for the small one.
		ASSERT_EQ(data.size(), size_t(icon.size * icon.size));
		const int middle = icon.size / 2;
		EXPECT_EQ(data[0], 255) << "top-left corner is transparent";
		EXPECT_NE(data[size_t(middle * icon.size + middle)], 255) << "the middle is drawn";
	}
}
