// The test build without banner frame 'RAWT' 3: that frame is simply not there,
// and everything else is as in the program.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <Resources.h>
#include <TranslationUtils.h>

namespace {

TEST(ResourcesWithoutFrame3, Frame3IsMissingAndGivesNoBitmap)
{
	std::size_t size = 1;
	EXPECT_EQ(find_resource(FourCC("RAWT"), 3, &size), nullptr);
	EXPECT_EQ(size, 0u);
	EXPECT_EQ(BTranslationUtils::GetBitmap(FourCC("RAWT"), 3), nullptr);
}

TEST(ResourcesWithoutFrame3, TheOtherFramesStillDecode)
{
	for (int32 id : {1, 2, 4, 5}) {
		std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(FourCC("RAWT"), id));
		ASSERT_NE(bitmap, nullptr) << "RAWT " << id;
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 443, 99));
	}
}

TEST(ResourcesWithoutFrame3, EveryOtherResourceIsThere)
{
	EXPECT_EQ(app_resources().size(), 10u);
	const struct {
		uint32 type;
		int32 id;
	} present[] = {
		{FourCC("ICON"), 101}, {FourCC("MICN"), 101}, {FourCC("MIMS"), 2},
		{FourCC("MIMS"), 1}, {FourCC("APPV"), 1}, {FourCC("APPF"), 1},
	};
	for (const auto& p : present)
		EXPECT_NE(find_resource(p.type, p.id), nullptr) << p.type << " " << p.id;
}

}	// namespace
