// Helpers shared by the resource tests: the committed files the resources are made
// from, and a reader of the JPEG markers that tell a baseline JFIF image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes ReadSourceFile(const std::string& relativePath)
{
	std::ifstream in(std::string(VEXOMAT_RESOURCES_DIR) + "/" + relativePath, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The type code of a four-character text, as FourCC() makes it from a literal.
inline uint32_t TypeCode(const char* type)
{
	return uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16
		| uint32_t(uint8_t(type[2])) << 8 | uint32_t(uint8_t(type[3]));
}

inline Bytes ToBytes(const void* data, std::size_t size)
{
	const auto* bytes = static_cast<const unsigned char*>(data);
	return Bytes(bytes, bytes + size);
}

// What the frame header of a JPEG says, and whether it is JFIF and baseline.
struct JpegLayout {
	bool jfif = false;
	int frameMarker = 0;	// 0xC0 baseline, 0xC1 extended, 0xC2 progressive, ...
	int frameCount = 0;
	int precision = 0;
	int width = 0;
	int height = 0;
	int components = 0;
};

// Walks the marker segments from SOI up to the first scan; nullopt when the data
// are not well-formed that far.
inline std::optional<JpegLayout> ReadJpegLayout(const Bytes& data)
{
	if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8)
		return std::nullopt;
	JpegLayout layout;
	std::size_t at = 2;
	bool first = true;
	while (at + 4 <= data.size()) {
		if (data[at] != 0xFF)
			return std::nullopt;
		const int marker = data[at + 1];
		const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
		if (length < 2 || at + 2 + length > data.size())
			return std::nullopt;
		const unsigned char* segment = &data[at + 4];
		if (first && marker == 0xE0 && length >= 7
			&& std::string(reinterpret_cast<const char*>(segment), 5) == std::string("JFIF", 5))
			layout.jfif = true;
		first = false;
		const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4
			&& marker != 0xC8 && marker != 0xCC;
		if (frame && length >= 8) {
			layout.frameMarker = marker;
			layout.frameCount++;
			layout.precision = segment[0];
			layout.height = segment[1] << 8 | segment[2];
			layout.width = segment[3] << 8 | segment[4];
			layout.components = segment[5];
		}
		if (marker == 0xDA)
			return layout;
		at += 2 + length;
	}
	return std::nullopt;
}
