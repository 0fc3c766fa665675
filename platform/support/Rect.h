// BPoint and BRect: positions and frames in logical pixels.
// A frame covers right - left + 1 pixels across, as on the platform the program was
// written for, so (200, 200, 643, 400) is 444 x 201 pixels; Width() and Height()
// are right - left and bottom - top, which is what size limits and FrameResized use.
#pragma once

#include <SupportDefs.h>

class BPoint {
public:
	constexpr BPoint() = default;
	constexpr BPoint(float px, float py) : x(px), y(py) {}

	constexpr bool operator==(const BPoint&) const = default;

	float x = 0;
	float y = 0;
};

class BRect {
public:
	constexpr BRect() = default;
	constexpr BRect(float l, float t, float r, float b)
		: left(l), top(t), right(r), bottom(b) {}

	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	constexpr int32 IntegerWidth() const { return int32(right - left); }
	constexpr int32 IntegerHeight() const { return int32(bottom - top); }
	// Pixels covered, edges included.
	constexpr int32 PixelWidth() const { return int32(right - left) + 1; }
	constexpr int32 PixelHeight() const { return int32(bottom - top) + 1; }
	constexpr BPoint LeftTop() const { return {left, top}; }
	constexpr bool IsValid() const { return left <= right && top <= bottom; }

	constexpr void OffsetTo(float x, float y)
	{
		right += x - left;
		bottom += y - top;
		left = x;
		top = y;
	}
	constexpr void OffsetBy(float dx, float dy)
	{
		left += dx; right += dx; top += dy; bottom += dy;
	}
	constexpr void InsetBy(float dx, float dy)
	{
		left += dx; right -= dx; top += dy; bottom -= dy;
	}

	constexpr bool operator==(const BRect&) const = default;

	float left = 0;
	float top = 0;
	float right = -1;
	float bottom = -1;
};
