// The growable string the engine builds every flame in.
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
	EXPECT_EQ(s.Length(), 13);

	s = "again";
	EXPECT_STREQ(s.String(), "again");
	s.SetTo(nullptr);
	EXPECT_EQ(s.Length(), 0);
	s.Append("abcdef", 3);
	EXPECT_STREQ(s.String(), "abc");
}

TEST(BString, UpperCasesOnlyAToZ)
{
	BString s("abc xyz ABC 0-9 \xc3\xa4\xc3\xb6 \xe2\x82\xac {|}`@[");
	s.ToUpper();
	EXPECT_STREQ(s.String(), "ABC XYZ ABC 0-9 \xc3\xa4\xc3\xb6 \xe2\x82\xac {|}`@[");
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
