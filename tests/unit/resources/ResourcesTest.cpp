// The executable's resources: every one present, with its name and its bytes.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <Resources.h>

#include "ResourceTestData.h"

namespace {

// Builds the expected content of each resource, from committed files, literals and hand-written
// version records, and compares it with what find_resource returns. The append helpers lay out the
// version records and ExpectedResources gathers the whole list. The byte comparison and the count
// test both use that list, so a resource added to the program needs an entry there. The remaining
// tests read sizes and fields directly, or ask for keys that must not be found.
void AppendUint32(Bytes& out, uint32 value)
{
	// Lowest byte first, whatever the host's byte order: 1 becomes 01 00 00 00.
	for (int shift = 0; shift < 32; shift += 8)
		out.push_back(static_cast<unsigned char>(value >> shift));
}

// Writes the text and fills up with zeros to size bytes. The text must not be longer than size, as
// size - length is unsigned and would wrap.
void AppendText(Bytes& out, const char* text, std::size_t size)
{
	const std::size_t length = std::strlen(text);
	out.insert(out.end(), text, text + length);
	out.insert(out.end(), size - length, 0);
}

// The two version records written out field by field, little-endian.
Bytes ExpectedVersionRecords()
{
	// Each record is five 4-byte numbers, 64 bytes and 256 bytes of text: 20 + 64 + 256 = 340, so
	// 680 for both.
	Bytes out;
	for (uint32 value : {1u, 0u, 1u, 0u, 0u})
		AppendUint32(out, value);
	AppendText(out, "version 1.0", 64);
	AppendText(out, "Vexomat Be\nBy Brannoc Q Feld", 256);
	for (uint32 value : {3u, 0u, 0u, 0u, 0u})
		AppendUint32(out, value);
	AppendText(out, "", 64);
	AppendText(out, "", 256);
	return out;
}

Bytes Literal(const char* text, std::size_t size)
{
	return ToBytes(text, size);
}

struct Expected {
	const char* type;
	int32 id;
	const char* name;	// null: the resource has no name
	Bytes bytes;
};

std::vector<Expected> ExpectedResources()
{
	// Arrays rather than pointers, because sizeof on a pointer would give the pointer's size and
	// not the text's.
	static const char kFileType[] = "application/x-vnd.Be-elfexecutable";
	static const char kSignature[] = "application/x-vnd.Orvak-VXT";
	return {
		{"ICON", 101, "BEOS:L:STD_ICON", ReadSourceFile("icons/ICON-101.raw")},
		{"MICN", 101, "BEOS:M:STD_ICON", ReadSourceFile("icons/MICN-101.raw")},
		// sizeof keeps the terminating NUL: it is part of the resource.
		{"MIMS", 2, "BEOS:TYPE", Literal(kFileType, sizeof kFileType)},
		{"MIMS", 1, "BEOS:APP_SIG", Literal(kSignature, sizeof kSignature)},
		{"RAWT", 1, nullptr, ReadSourceFile("banner/RAWT-1.jpg")},
		{"RAWT", 2, nullptr, ReadSourceFile("banner/RAWT-2.jpg")},
		{"RAWT", 3, nullptr, ReadSourceFile("banner/RAWT-3.jpg")},
		{"RAWT", 4, nullptr, ReadSourceFile("banner/RAWT-4.jpg")},
		{"RAWT", 5, nullptr, ReadSourceFile("banner/RAWT-5.jpg")},
		{"APPV", 1, "BEOS:APP_VERSION", ExpectedVersionRecords()},
		{"APPF", 1, "BEOS:APP_FLAGS", Bytes{0, 0, 0, 0}},
	};
}

TEST(Resources, EveryResourceIsEmbeddedByteForByteWithItsName)
{
	for (const Expected& expected : ExpectedResources()) {
		SCOPED_TRACE(std::string(expected.type) + " " + std::to_string(expected.id));
		// ReadSourceFile gives no bytes for a file it cannot open; stopping here names the cause
		// instead of showing a mismatch.
		ASSERT_FALSE(expected.bytes.empty()) << "the committed file is missing";
		// Starting values the look-up must overwrite, also with null for a resource that has no
		// name.
		std::size_t size = 12345;
		const char* name = "unset";
		const void* data = find_resource(TypeCode(expected.type), expected.id, &size, &name);
		ASSERT_NE(data, nullptr);
		EXPECT_EQ(ToBytes(data, size), expected.bytes);
		if (expected.name == nullptr)
			EXPECT_EQ(name, nullptr);
		else
			EXPECT_STREQ(name, expected.name);
	}
}

TEST(Resources, TheExecutableHasTheListedResourcesAndNoOthers)
{
	// The listed keys are distinct and the test above finds each one, so an equal count leaves no
	// room for an extra resource.
	EXPECT_EQ(app_resources().size(), ExpectedResources().size());
}

TEST(Resources, IconsHoldOneBytePerPixel)
{
	std::size_t size = 0;
	EXPECT_NE(find_resource(FourCC("ICON"), 101, &size), nullptr);
	EXPECT_EQ(size, 32u * 32u);
	EXPECT_NE(find_resource(FourCC("MICN"), 101, &size), nullptr);
	EXPECT_EQ(size, 16u * 16u);
}

TEST(Resources, VersionRecordsReadBackAsTheApplicationAndSystemVersions)
{
	std::size_t size = 0;
	const auto* bytes = static_cast<const unsigned char*>(
		find_resource(FourCC("APPV"), 1, &size));
	ASSERT_NE(bytes, nullptr);
	ASSERT_EQ(size, 2u * 340u);
	// Reads a little-endian number by record and position: field(1, 0) starts at byte 340, the
	// first of the second record.
	auto field = [bytes](std::size_t record, int index) {
		const unsigned char* p = bytes + record * 340 + 4 * index;
		return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
	};
	EXPECT_EQ(field(0, 0), 1u);	// major
	EXPECT_EQ(field(0, 2), 1u);	// minor
	EXPECT_EQ(field(1, 0), 3u);
	// The short text follows the five numbers at byte 20, the long one 64 bytes later at 84.
	EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 20), "version 1.0");
	EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 84), "Vexomat Be\nBy Brannoc Q Feld");
	EXPECT_EQ(bytes[340 + 20], 0);
	EXPECT_EQ(bytes[340 + 84], 0);
}

TEST(Resources, LookUpOfAnythingElseFindsNothing)
{
	const struct {
		uint32 type;
		int32 id;
	} cases[] = {
		{FourCC("RAWT"), 0},
		{FourCC("RAWT"), 6},
		{FourCC("RAWT"), -1},
		{FourCC("ICON"), 1},
		{FourCC("MIMS"), 3},
		{FourCC("rawt"), 1},
		{FourCC("JPEG"), 1},
		{0, 0},
	};
	for (const auto& c : cases) {
		// A failed look-up must reset both outputs, so a caller never sees values left from an
		// earlier one.
		std::size_t size = 99;
		const char* name = "unset";
		EXPECT_EQ(find_resource(c.type, c.id, &size, &name), nullptr) << c.type << " " << c.id;
		EXPECT_EQ(size, 0u);
		EXPECT_EQ(name, nullptr);
	}
	// The outputs may be left out, on failure too.
	EXPECT_EQ(find_resource(FourCC("RAWT"), 9), nullptr);
}

}	// namespace
