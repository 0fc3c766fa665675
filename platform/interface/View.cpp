/*
 * Keeps each view's state in memory and mirrors changes to the display as commands. Setters store
 * the new value and hand a command to SendCommand(), which drops it while the view has no window;
 * AttachTo() later posts one create command that FillSpec() fills from the stored state. A
 * window's top view holds the tree together but has no widget of its own, so commands for it are
 * dropped too. Size changes run from parent to child through ParentResized().
 */
#include "View.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <Bitmap.h>
#include <Display.h>
#include <Window.h>

namespace {

// Starts at 1 because FillSpec() gives 0 as the parent id of views directly under the top view.
// Atomic, since windows run on their own threads and may create views at the same time.
std::atomic<uint32> gNextViewId{1};

// How far one edge pair moves when the parent grows by `delta`, for one axis of a
// resizing mode (the low nibble of `rule`).
void Follow(uint32 rule, float delta, float& low, float& high)
{
	// With delta 20, edges 10 and 50 become 30 and 70 under rule 2, 10 and 70 under rule 3, and 20
	// and 60 under rule 4. A shrinking parent gives a negative delta.
	switch (rule) {
		case 2: // right or bottom
			low += delta;
			high += delta;
			break;
		case 3: // both edges
			high += delta;
			break;
		case 4: // centre
			low += delta / 2;
			high += delta / 2;
			break;
		default: // left or top
			break;
	}
}

}

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	BHandler(name),
	fId(gNextViewId++),
	fFrame(frame),
	fResizingMode(resizingMode),
	fFlags(flags)
{
}

BView::~BView()
{
	// Both links are cleared before the delete: without a parent the child does not erase itself
	// from the list being walked here, and without a window it sends no RemoveView.
	for (BView* child : fChildren) {
		// Their widgets go with this view's.
		child->fParent = nullptr;
		child->fWindow = nullptr;
		delete child;
	}
	fChildren.clear();
	if (fParent != nullptr)
		std::erase(fParent->fChildren, this);
	if (IsOnScreen() && !fWindow->fDestroying)
		SendCommand(display::RemoveView{fId});
}

void BView::AttachedToWindow()
{
}

void BView::DetachedFromWindow()
{
}

void BView::FrameResized(float, float)
{
}

void BView::MessageReceived(BMessage*)
{
}

void BView::AddChild(BView* child, BView* before)
{
	if (child == nullptr || child->fParent != nullptr || child == this)
		return;
	// A null or unknown before is not found, which leaves position at the end and appends the
	// child.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(position, child);
	child->fParent = this;
	if (fWindow != nullptr)
		child->AttachTo(fWindow);
}

bool BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->fParent != this)
		return false;
	// Must precede the detach, because SendCommand() drops everything once fWindow is null. The
	// child is not deleted and can be added elsewhere afterwards.
	if (child->IsOnScreen())
		child->SendCommand(display::RemoveView{child->fId});
	if (child->fWindow != nullptr)
		child->DetachFromWindow();
	std::erase(fChildren, child);
	child->fParent = nullptr;
	return true;
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || std::size_t(index) >= fChildren.size())
		return nullptr;
	return fChildren[std::size_t(index)];
}

BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// Depth first: a child's whole subtree is searched before its next sibling, which decides
	// between duplicate names.
	for (BView* child : fChildren) {
		if (child->Name() != nullptr && std::strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

BRect BView::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BView::MoveTo(float x, float y)
{
	fFrame.OffsetTo(x, y);
	SendFrame();
}

void BView::ResizeTo(float width, float height)
{
	// Taken before the frame changes, since children are moved by the difference and not to an
	// absolute place.
	const float dw = width - fFrame.Width();
	const float dh = height - fFrame.Height();
	if (dw == 0 && dh == 0)
		return;
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	SendFrame();
	for (BView* child : fChildren)
		child->ParentResized(dw, dh);
	if (fFlags & B_FRAME_EVENTS)
		FrameResized(width, height);
}

void BView::ParentResized(float dw, float dh)
{
	BRect frame = fFrame;
	// The low nibble of the mode rules the horizontal edges, the next nibble the vertical ones.
	Follow(fResizingMode & 0x0f, dw, frame.left, frame.right);
	Follow((fResizingMode >> 4) & 0x0f, dh, frame.top, frame.bottom);
	if (frame == fFrame)
		return;
	const float childDw = frame.Width() - fFrame.Width();
	const float childDh = frame.Height() - fFrame.Height();
	fFrame = frame;
	SendFrame();
	// A pure move ends here: the children's frames are relative to this view and stay valid.
	if (childDw == 0 && childDh == 0)
		return;
	for (BView* child : fChildren)
		child->ParentResized(childDw, childDh);
	if (fFlags & B_FRAME_EVENTS)
		FrameResized(fFrame.Width(), fFrame.Height());
}

void BView::SendFrame()
{
	SendCommand(display::SetViewFrame{fId, fFrame});
}

void BView::SetViewColor(rgb_color color)
{
	fViewColor = color;
	fHasViewColor = true;
	SendCommand(display::SetViewColors{fId, fViewColor, fHasViewColor,
		fHighColor, fLowColor});
}

void BView::SetHighColor(rgb_color color)
{
	fHighColor = color;
	SendCommand(display::SetViewColors{fId, fViewColor, fHasViewColor,
		fHighColor, fLowColor});
}

void BView::SetLowColor(rgb_color color)
{
	fLowColor = color;
	SendCommand(display::SetViewColors{fId, fViewColor, fHasViewColor,
		fHighColor, fLowColor});
}

void BView::SetFontSize(float size)
{
	fFontSize = size;
	SendCommand(display::SetViewFontSize{fId, size});
}

void BView::SetViewBitmap(const BBitmap* bitmap, uint32, uint32 options)
{
	fPixels = bitmap != nullptr ? bitmap->Pixels() : nullptr;
	fTileBitmap = (options & B_TILE_BITMAP) != 0;
	SendCommand(display::SetViewBitmap{fId, fPixels, fTileBitmap});
}

void BView::Invalidate()
{
	SendCommand(display::InvalidateView{fId});
}

void BView::Show()
{
	// Hides nest: after two Hide() calls the first Show() only lowers the level to 1, and the
	// second sends the command.
	if (--fHiddenLevel == 0)
		SendCommand(display::ShowView{fId, true});
}

void BView::Hide()
{
	if (++fHiddenLevel == 1)
		SendCommand(display::ShowView{fId, false});
}

void BView::MakeFocus(bool focus)
{
	if (focus)
		SendCommand(display::FocusView{fId});
}

void BView::SetAccessibleName(const char* name)
{
	fAccessibleName = name != nullptr ? name : "";
	SendCommand(display::SetViewAccessibleText{fId, fAccessibleName, fAccessibleDescription});
}

void BView::SetAccessibleDescription(const char* description)
{
	fAccessibleDescription = description != nullptr ? description : "";
	SendCommand(display::SetViewAccessibleText{fId, fAccessibleName, fAccessibleDescription});
}

display::Command BView::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return display::CreateView{std::move(desc)};
}

void BView::FillSpec(display::ViewSpec& desc) const
{
	desc.window = fWindow != nullptr ? fWindow->DisplayId() : 0;
	desc.id = fId;
	desc.parent = fParent == nullptr || fWindow == nullptr || fParent == fWindow->TopView()
		? 0 : fParent->fId;
	desc.frame = fFrame;
	desc.name = Name() != nullptr ? Name() : "";
	desc.viewColor = fViewColor;
	desc.hasViewColor = fHasViewColor;
	desc.highColor = fHighColor;
	desc.lowColor = fLowColor;
	desc.fontSize = fFontSize;
	desc.hidden = fHiddenLevel > 0;
	desc.bitmap = fPixels;
	desc.tileBitmap = fTileBitmap;
	desc.accessibleName = fAccessibleName;
	desc.accessibleDescription = fAccessibleDescription;
}

void BView::SendCommand(display::Command command) const
{
	if (IsOnScreen())
		display::Post(std::move(command));
}

bool BView::IsOnScreen() const
{
	// Means that the view has a widget on the display; a hidden view counts as well.
	return fWindow != nullptr && this != fWindow->TopView();
}

void BView::AttachTo(BWindow* window)
{
	fWindow = window;
	SetLooper(window);
	// Posted before the hook and the children's turn, so that commands sent from
	// AttachedToWindow() and children naming this view as parent come after its creation.
	if (IsOnScreen())
		display::Post(CreateCommand());
	AttachedToWindow();
	for (BView* child : fChildren)
		child->AttachTo(window);
}

void BView::DetachFromWindow()
{
	// Children go first, and fWindow is cleared after the hook so that DetachedFromWindow() can
	// still use Window().
	for (BView* child : fChildren)
		child->DetachFromWindow();
	DetachedFromWindow();
	fWindow = nullptr;
	SetLooper(nullptr);
}
