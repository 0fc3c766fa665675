// BView: a rectangle of a window, with a name, a resizing mode, flags, a view
// colour, an optional background bitmap and child views.
// The program relies on the frame being in the parent's coordinates (a frame
// covers right - left + 1 pixels), on AddChild attaching a view and its children,
// on SetViewColor, on SetViewBitmap drawing a bitmap once at its own size from the
// top-left corner (null removes it), on Invalidate, ResizeTo and Bounds, and on
// resizing modes moving a view's edges when its parent is resized.
// A view's state lives here and is changed under its window's lock; each change
// that must reach the screen is sent to the display as a command (see Display.h
// and DisplayCommands.h).
// Controls derive from BView and override CreateCommand().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BBitmap;
class PixelBuffer;
class BWindow;

namespace display {
struct Command;
struct ViewSpec;
}

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~BView() override;

	// Called once the view (or a parent) is attached to a window, parents first.
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	// Called after the view's size changed, with Bounds().Width() and Height(),
	// when the view has B_FRAME_EVENTS.
	virtual void FrameResized(float width, float height);
	void MessageReceived(BMessage* message) override;

	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	BView* Parent() const { return fParent; }
	BWindow* Window() const { return fWindow; }
	int32 CountChildren() const { return int32(fChildren.size()); }
	BView* ChildAt(int32 index) const;
	// This view or a descendant with that name, or null.
	BView* FindView(const char* name) const;

	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	void MoveTo(float x, float y);
	void MoveTo(BPoint where) { MoveTo(where.x, where.y); }
	void ResizeTo(float width, float height);
	uint32 ResizingMode() const { return fResizingMode; }
	uint32 Flags() const { return fFlags; }

	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
	{
		SetViewColor(make_color(red, green, blue, alpha));
	}
	rgb_color ViewColor() const { return fViewColor; }
	bool HasViewColor() const { return fHasViewColor; }
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
	{
		SetHighColor(make_color(red, green, blue, alpha));
	}
	rgb_color HighColor() const { return fHighColor; }
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
	{
		SetLowColor(make_color(red, green, blue, alpha));
	}
	// Font size in pixels.
	void SetFontSize(float size);
	float FontSize() const { return fFontSize; }

	// The bitmap is drawn at its own size from the top-left corner (options 0) or
	// tiled (B_TILE_BITMAP); null removes it. The view keeps a share of the pixels,
	// not the BBitmap: the caller may delete the bitmap afterwards.
	void SetViewBitmap(const BBitmap* bitmap,
		uint32 followFlags = B_FOLLOW_TOP | B_FOLLOW_LEFT, uint32 options = 0);
	// Has the whole view redrawn.
	void Invalidate();

	void Show();
	void Hide();
	bool IsHidden() const { return fHiddenLevel > 0; }
	void MakeFocus(bool focus = true);

	// What assistive technology (a screen reader) calls the view and says of it,
	// for views whose purpose no label tells; null or empty: nothing of its own.
	void SetAccessibleName(const char* name);
	void SetAccessibleDescription(const char* description);

	// Kit-internal: the view's id on the display.
	uint32 DisplayId() const { return fId; }

protected:
	// The command that puts this view on screen. Controls return their own
	// create command, filled with FillSpec() and their own state.
	virtual display::Command CreateCommand() const;
	void FillSpec(display::ViewSpec& desc) const;
	// Sends a command for this view, in order with every other command of its
	// window; dropped while the view is not on a window.
	void SendCommand(display::Command command) const;
	bool IsOnScreen() const;

private:
	friend class BWindow;

	void AttachTo(BWindow* window);
	void DetachFromWindow();
	void ParentResized(float dw, float dh);
	void SendFrame();

	uint32 fId;
	BRect fFrame;
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent = nullptr;
	BWindow* fWindow = nullptr;
	std::vector<BView*> fChildren;
	rgb_color fViewColor{255, 255, 255, 255};
	bool fHasViewColor = false;
	rgb_color fHighColor{0, 0, 0, 255};
	rgb_color fLowColor{255, 255, 255, 255};
	float fFontSize = 12;
	std::shared_ptr<const PixelBuffer> fPixels;
	bool fTileBitmap = false;
	int32 fHiddenLevel = 0;
	std::string fAccessibleName;
	std::string fAccessibleDescription;
};
