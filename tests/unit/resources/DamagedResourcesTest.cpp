// An executable whose image resources are damaged: GetBitmap gives null for each,
// through the same look-up the program uses.
#include <gtest/gtest.h>

#include <Resources.h>
#include <TranslationUtils.h>

namespace {

TEST(DamagedResources, EveryDamagedImageGivesNoBitmap)
{
	const struct {
		int32 id;
		const char* what;
	} cases[] = {
		{1, "cut off halfway"},
		{2, "headers without the scan"},
		{3, "empty"},
		{4, "not an image"},
		{5, "scan data zeroed"},
	};
	for (const auto& c : cases) {
		ASSERT_NE(find_resource(FourCC("RAWT"), c.id), nullptr) << c.what;
		EXPECT_EQ(BTranslationUtils::GetBitmap(FourCC("RAWT"), c.id), nullptr) << c.what;
	}
}

TEST(DamagedResources, AnEmptyResourceIsFoundWithSizeZero)
{
	std::size_t size = 1;
	EXPECT_NE(find_resource(FourCC("RAWT"), 3, &size), nullptr);
	EXPECT_EQ(size, 0u);
}

}	// namespace
