// The growable string the engine builds every flame in.
#include <string>

#include <gtest/gtest.h>

#include <String.h>

TEST(BString, BuildsAssignsAndAppends)
{
	BString empty;
	EXPECT_EQ(empty.Length(), 0);
	EXPECT_STREQ(empty.String(), "");

	BString s("Dear ");
	s.Append("Mr. ").Append('B');
	const BString rest("ozo");
	s.Append(rest);
	EXPECT_STREQ(s.String(), "Dear Mr. Bozo");
	// The pieces add up as 5 + 4 + 1 + 3 bytes.
	EXPECT_EQ(s.Length(), 13);

	s = "again";
	EXPECT_STREQ(s.String(), "again");
	// A null pointer empties the string, so the append below starts from nothing.
	s.SetTo(nullptr);
	EXPECT_EQ(s.Length(), 0);
	s.Append("abcdef", 3);
	EXPECT_STREQ(s.String(), "abc");
}

TEST(BString, UpperCasesOnlyAToZ)
{
	// The backquote, brace, at sign and bracket sit just outside the two letter ranges, where an
	// off-by-one bound would show; the UTF-8 bytes must pass through unchanged.
	BString s("abc xyz ABC 0-9 \xc3\xa4\xc3\xb6 \xe2\x82\xac {|}`@[");
	s.ToUpper();
	EXPECT_STREQ(s.String(), "ABC XYZ ABC 0-9 \xc3\xa4\xc3\xb6 \xe2\x82\xac {|}`@[");
}

TEST(BString, UpperCasingFromAnOffsetTreatsEveryByteAlike)
{
	// Every byte value at every place of a word and of the bytes after the last
	// whole word, next to every other kind of byte.
	const auto reference = [](unsigned char c) {
		return char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
	};
	for (int value = 0; value < 256; value++) {
		for (std::size_t at = 0; at < 21; at++) {
			std::string bytes;
			// The odd step 37 gives all 21 positions different filler bytes, and the value term
			// shifts them on each round.
			for (std::size_t n = 0; n < 21; n++)
				bytes += char(n == at ? value : (value * 7 + int(n) * 37) % 256);
			for (const std::size_t offset : {std::size_t(0), std::size_t(3)}) {
				BString s;
				// The bytes can include zeros, so both the append and the comparison go by size,
				// not by terminator.
				s.AppendBytes(bytes.data(), bytes.size());
				s.ToUpperFrom(offset);
				std::string expected = bytes;
				for (std::size_t n = offset; n < expected.size(); n++)
					expected[n] = reference(static_cast<unsigned char>(expected[n]));
				ASSERT_EQ(std::string(s.String(), s.Size()), expected)
					<< "byte " << value << " at " << at << " from " << offset;
			}
		}
	}
	// An offset past the end changes nothing.
	BString s("abc");
	s.ToUpperFrom(10);
	EXPECT_STREQ(s.String(), "abc");
}

TEST(BString, AppendsRunsOfBytesAndCutsBack)
{
	BString s("ab");
	s.AppendBytes("c\0d", 3);
	EXPECT_EQ(s.Size(), 5u);
	EXPECT_EQ(std::string(s.String(), s.Size()), std::string("abc\0d", 5));
	s.Reserve(1 << 20);
	s.Truncate(2);
	EXPECT_STREQ(s.String(), "ab");
	// Truncating beyond the current size must not lengthen the string.
	s.Truncate(10);
	EXPECT_EQ(s.Size(), 2u);
}

TEST(BString, LengthCountsBytesAndContentsStayTerminated)
{
	BString s("\xc3\xa4");
	EXPECT_EQ(s.Length(), 2);
	// Single-byte appends force growth from a tiny string; the two bytes already there make the
	// total 100002.
	for (int n = 0; n < 100000; n++)
		s.Append('x');
	EXPECT_EQ(s.Length(), 100002);
	EXPECT_EQ(s.String()[s.Length()], '\0');
}
