// The growable string the engine builds every flame in.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <String.h>

// Checks the string by its exact bytes: building and appending, upper-casing of UTF-8 text, runs
// of bytes with NULs inside, and cutting back. Each test builds its own strings, so none depends
// on another having run. Lengths and offsets count bytes throughout, not letters.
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
	EXPECT_EQ(s.Length(), 13);

	s = "again";
	EXPECT_STREQ(s.String(), "again");
	// A null pointer empties the string; the append after it starts from nothing.
	s.SetTo(nullptr);
	EXPECT_EQ(s.Length(), 0);
	s.Append("abcdef", 3);
	EXPECT_STREQ(s.String(), "abc");
}

TEST(BString, UpperCasesEveryLetterWithASimpleCapital)
{
	const struct {
		const char* what;
		const char* text;
		const char* upper;
	} cases[] = {
		{"ASCII as ever", "abc xyz ABC 0-9 {|}`@[~", "ABC XYZ ABC 0-9 {|}`@[~"},
		{"German, with no capital for sharp s", "\xc3\xa4\xc3\xb6 stra\xc3\x9f" "e \xe2\x82\xac",
			"\xc3\x84\xc3\x96 STRA\xc3\x9f" "E \xe2\x82\xac"},
		{"Greek, final sigma and accents", "\xce\xb1\xce\xb2\xce\xb3 \xce\xac\xcf\x82",
			"\xce\x91\xce\x92\xce\x93 \xce\x86\xce\xa3"},
		{"Cyrillic", "\xd0\xbf\xd1\x80\xd0\xb8", "\xd0\x9f\xd0\xa0\xd0\x98"},
		{"a capital in fewer bytes: dotless i", "\xc4\xb1x", "IX"},
		{"a capital in more bytes: turned a", "\xc9\x90x", "\xe2\xb1\xafX"},
		{"four bytes: Deseret", "\xf0\x90\x90\xa8", "\xf0\x90\x90\x80"},
		{"bytes that are no UTF-8 stay", "\xff a \xc3 b \x80 \xc0\xa1 \xed\xa0\x80 \xf4\x90\x80\x80",
			"\xff A \xc3 B \x80 \xc0\xa1 \xed\xa0\x80 \xf4\x90\x80\x80"},
	};
	for (const auto& c : cases) {
		BString s(c.text);
		s.ToUpper();
		EXPECT_STREQ(s.String(), c.upper) << c.what;
		// Catches a stale length when a capital differs in size: dotless i with its x goes from 3
		// bytes to 2, turned a with its x from 3 to 4.
		EXPECT_EQ(s.Size(), std::strlen(c.upper)) << c.what;
	}
	BString s("\xc3\xa4\xc3\xa4 \xc3\xa4");
	// Offset 4 is in bytes: the first two letters take two each, so only the last one changes.
	s.ToUpperFrom(4);
	EXPECT_STREQ(s.String(), "\xc3\xa4\xc3\xa4 \xc3\x84");
}

TEST(BString, UpperCasingFromAnOffsetTreatsEveryAsciiByteAlike)
{
	// Every ASCII value at every place of a word and of the bytes after the last
	// whole word, next to every other kind of ASCII byte.
	const auto reference = [](unsigned char c) {
		return char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
	};
	for (int value = 0; value < 128; value++) {
		// With eight-byte words, 21 bytes make two words and five over; from offset 3, the 18 left
		// make two and two over.
		for (std::size_t at = 0; at < 21; at++) {
			std::string bytes;
			for (std::size_t n = 0; n < 21; n++)
				bytes += char(n == at ? value : (value * 7 + int(n) * 37) % 128);
			for (const std::size_t offset : {std::size_t(0), std::size_t(3)}) {
				// The bytes can include NUL, so they go in with their length.
				BString s;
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
	BString s("abc");
	// An offset past the end changes nothing.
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
	// Truncate only shortens: 10 is past the two bytes left, so they stay.
	s.Truncate(10);
	EXPECT_EQ(s.Size(), 2u);
}

TEST(BString, LengthCountsBytesAndContentsStayTerminated)
{
	BString s("\xc3\xa4");
	EXPECT_EQ(s.Length(), 2);
	for (int n = 0; n < 100000; n++)
		s.Append('x');
	EXPECT_EQ(s.Length(), 100002);
	EXPECT_EQ(s.String()[s.Length()], '\0');
}
