/*
 * Checks BMessage as a container, on one thread and without a looper. A name holds an indexed list
 * of values of one type; the tests fill it, read it back and compare both the value and the status
 * code. The short Find calls return the value alone, while the longer ones return a status and
 * write the value through a pointer.
 */
#include <Message.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(Message, Int32FieldsAddFindAndReplace)
{
	BMessage message(129);
	ASSERT_EQ(message.AddInt32("count", 4), B_OK);
	ASSERT_EQ(message.AddInt32("count", 5), B_OK);

	EXPECT_EQ(message.what, 129u);
	EXPECT_EQ(message.FindInt32("count"), 4);
	int32 value = -1;
	EXPECT_EQ(message.FindInt32("count", 1, &value), B_OK);
	EXPECT_EQ(value, 5);
	// Indexes start at 0, so two values end at index 1.
	EXPECT_EQ(message.FindInt32("count", 2, &value), B_BAD_INDEX);

	// Without an index the first value is replaced: 4, 5 becomes 2, 5.
	ASSERT_EQ(message.ReplaceInt32("count", 2), B_OK);
	EXPECT_EQ(message.FindInt32("count"), 2);
	EXPECT_EQ(message.FindInt32("count", 1, &value), B_OK);
	EXPECT_EQ(value, 5);
}

TEST(Message, MissingOrMistypedFieldsGiveZeroAndAnError)
{
	BMessage message(1);
	message.AddString("name", "x");
	int32 value = 7;

	struct Case {
		const char* name;
		status_t status;
	} const cases[] = {
		{"count", B_NAME_NOT_FOUND},
		{"name", B_BAD_TYPE},
		{nullptr, B_NAME_NOT_FOUND},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
		// The short form gives 0 for a missing field and for a wrong type alike, so a stored 0
		// looks the same. Callers that must tell them apart need the form with a status.
		EXPECT_EQ(message.FindInt32(c.name), 0);
		EXPECT_EQ(message.FindInt32(c.name, &value), c.status);
	}
	EXPECT_EQ(message.ReplaceInt32("count", 3), B_NAME_NOT_FOUND);
	// The name already holds a string, and one name cannot mix types.
	EXPECT_EQ(message.AddInt32("name", 3), B_BAD_TYPE);
	EXPECT_EQ(message.FindString("count"), nullptr);
}

TEST(Message, MimeDataIsFoundByNameAndType)
{
	const char text[] = "dropped text";
	BMessage drop(B_SIMPLE_DATA);
	ASSERT_EQ(drop.AddData("text/plain", B_MIME_TYPE, text, std::strlen(text)), B_OK);

	const void* data = nullptr;
	ssize_t size = -1;
	ASSERT_EQ(drop.FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
	// The size is the 12 bytes passed in; no NUL is added to it.
	EXPECT_EQ(size, ssize_t(std::strlen(text)));
	EXPECT_EQ(std::memcmp(data, text, std::size_t(size)), 0);

	EXPECT_EQ(drop.FindData("text/plain", B_STRING_TYPE, &data, &size), B_BAD_TYPE);
	EXPECT_EQ(drop.FindData("text/html", B_MIME_TYPE, &data, &size), B_NAME_NOT_FOUND);
	// A failed find clears both results, so the pointer from the earlier success does not linger.
	EXPECT_EQ(data, nullptr);
	EXPECT_EQ(size, 0);
	EXPECT_EQ(drop.FindData("text/plain", B_ANY_TYPE, &data, &size), B_OK);

	// Empty data is kept as a field with no bytes.
	ASSERT_EQ(drop.AddData("text/uri-list", B_MIME_TYPE, nullptr, 0), B_OK);
	EXPECT_EQ(drop.FindData("text/uri-list", B_MIME_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 0);
	// A null pointer is accepted with size 0 only.
	EXPECT_EQ(drop.AddData("bad", B_MIME_TYPE, nullptr, 3), B_BAD_VALUE);
}

TEST(Message, StringsBoolsAndFloats)
{
	BMessage message;
	message.AddString("text", "hello");
	message.AddBool("on", true);
	message.AddFloat("width", 299.0f);

	EXPECT_STREQ(message.FindString("text"), "hello");
	BString copy;
	EXPECT_EQ(message.FindString("text", &copy), B_OK);
	EXPECT_STREQ(copy.String(), "hello");
	ASSERT_EQ(message.ReplaceString("text", "bye"), B_OK);
	EXPECT_STREQ(message.FindString("text"), "bye");
	EXPECT_TRUE(message.FindBool("on"));
	EXPECT_FLOAT_EQ(message.FindFloat("width"), 299.0f);
	EXPECT_EQ(message.CountNames(), 3);
	EXPECT_EQ(message.RemoveName("on"), B_OK);
	EXPECT_FALSE(message.HasData("on"));
}

TEST(Message, CopiesAreIndependent)
{
	BMessage original(FourCC("abcd"));
	original.AddInt32("zibby", 4);
	BMessage copy(original);
	original.ReplaceInt32("zibby", 3);
	original.what = 0;

	EXPECT_EQ(copy.what, FourCC("abcd"));
	EXPECT_EQ(copy.FindInt32("zibby"), 4);

	BMessage assigned;
	assigned = copy;
	// The second copy is tested the other way round: here the source is emptied and the target
	// must keep its value.
	copy.MakeEmpty();
	EXPECT_EQ(assigned.FindInt32("zibby"), 4);
	EXPECT_TRUE(copy.IsEmpty());
}

TEST(Message, CodesAreFourCharacterCodes)
{
	// The first character is in the highest byte: D, A, T, A are 0x44, 0x41, 0x54, 0x41.
	EXPECT_EQ(B_SIMPLE_DATA, 0x44415441u);
	EXPECT_EQ(B_MIME_DATA, 0x4d494d45u);
	EXPECT_EQ(B_MIME_TYPE, 0x4d494d45u);
	EXPECT_NE(B_QUIT_REQUESTED, B_ABOUT_REQUESTED);
}
