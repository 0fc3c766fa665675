// What the about window's tests share: the banner view, the frames it is given on
// screen (as slots of the application's image array), and the ways a user or the
// program reaches the window (an about request to the application, a message in
// the window's queue).
#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Bitmap.h>
#include <Message.h>
#include <OS.h>

#include "AppTest.h"
#include "MessageCodes.h"

namespace apptest {

// A recorded picture that is none of the five frames.
constexpr int kNoPicture = -1;
constexpr int kUnknownPicture = -2;

inline uint32 Banner()
{
	return ViewId(About(), "hey-ho");
}

// The slot whose image has these pixels; kNoPicture for null.
inline int SlotOf(const void* pixels)
{
	if (pixels == nullptr)
		return kNoPicture;
	for (int slot = 0; slot < 5; slot++) {
		const BBitmap* picture = MyApplicationTestAccess::Picture(slot);
		if (picture != nullptr && picture->Pixels().get() == pixels)
			return slot;
	}
	return kUnknownPicture;
}

// The banner's pictures since RecordPictures(banner), as slots.
inline std::vector<int> Frames(uint32 banner)
{
	std::vector<int> slots;
	for (const void* pixels : RecordedPictures(banner))
		slots.push_back(SlotOf(pixels));
	return slots;
}

inline std::vector<int> Frames()
{
	return Frames(Banner());
}

// What the "?" button does.
inline void RequestAbout()
{
	be_app->PostMessage(B_ABOUT_REQUESTED);
}

inline void PostFrame(int32 index)
{
	BMessage frame(kMsgBannerFrame);
	frame.AddInt32("zibby", index);
	About()->PostMessage(&frame);
}

// The banner as drawn, compared with one slot's image: its pixels at their own
// size from the view's top-left corner (RGB only).
inline bool BannerShows(const std::vector<uint32>& drawn, int width, int height, int slot)
{
	const BBitmap* picture = MyApplicationTestAccess::Picture(slot);
	if (picture == nullptr || width != 444 || height != 100 || drawn.size() != 444u * 100u)
		return false;
	const auto* bits = static_cast<const uint8*>(picture->Bits());
	for (int y = 0; y < height; y++) {
		const auto* row = reinterpret_cast<const uint32*>(bits + y * picture->BytesPerRow());
		for (int x = 0; x < width; x++) {
			if ((row[x] & 0xffffffu) != drawn[std::size_t(y * width + x)])
				return false;
		}
	}
	return true;
}

inline bool AllBlack(const std::vector<uint32>& drawn)
{
	if (drawn.empty())
		return false;
	for (uint32 pixel : drawn) {
		if (pixel != 0)
			return false;
	}
	return true;
}

// Frames go 4, 3, 2, 1, 0, 4, ...: the frame after `slot`.
inline int NextFrame(int slot)
{
	return (slot + 4) % 5;
}

inline void Sleep(std::chrono::milliseconds time)
{
	std::this_thread::sleep_for(time);
}

}	// namespace apptest
