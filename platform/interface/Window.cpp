/*
 * Joins a looper thread, a window on the display and a tree of views under one invisible top view.
 * Calls from the program change the state here and post commands to the display; what the user
 * does comes back as messages in the looper's queue, where DispatchMessage() hands them to a view
 * by its id or updates the window and calls its hooks. Both directions meet in Resized(), which
 * passes a new size down the view tree.
 */
#include "Window.h"

#include <algorithm>
#include <atomic>

#include <AppPrivate.h>
#include <Application.h>
#include <Display.h>

#include "DisplayLoop.h"
#include "WindowInput.h"

namespace {

std::atomic<uint32> gNextWindowId{1};

// A program with windows runs the display's loop.
[[maybe_unused]] const bool gDisplayLoopInstalled = [] {
	// Runs during static initialisation for its side effect; the returned value only gives the
	// variable something to hold.
	BPrivate::InstallEventLoop(&BPrivate::DisplayLoop());
	return true;
}();

}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspace)
	:
	BLooper(title),
	fId(gNextWindowId++),
	fFrame(frame),
	fTitle(title != nullptr ? title : ""),
	fType(type),
	fFlags(flags),
	fWorkspaces(workspace),
	fTop(std::make_unique<BView>(Bounds(), nullptr, B_FOLLOW_ALL, 0))
{
	// Set directly instead of through AttachTo(), so the top view gets neither a looper nor an
	// AttachedToWindow() call. Views added later find the window here and attach at once.
	fTop->fWindow = this;
	display::WindowSpec desc;
	desc.id = fId;
	desc.frame = fFrame;
	desc.title = fTitle.String();
	desc.bordered = fType == B_BORDERED_WINDOW;
	desc.closable = !(fFlags & B_NOT_CLOSABLE);
	desc.minimizable = !(fFlags & B_NOT_MINIMIZABLE);
	desc.zoomable = !(fFlags & B_NOT_ZOOMABLE);
	desc.resizable = !(fFlags & B_NOT_RESIZABLE);
	desc.input = BPrivate::WindowInput(Port());
	// Has to be posted before any view is added, because each view's create command names this
	// window's id.
	display::Post(display::CreateWindow{std::move(desc)});
	BPrivate::AddWindow(this);
}

BWindow::~BWindow()
{
	// Needed before the reset: reset() empties fTop before deleting the view, so TopView() is
	// already null and the dying top view would pass for one on screen and send a RemoveView.
	fDestroying = true;
	fTop.reset();
	display::Post(display::DestroyWindow{fId});
	BPrivate::RemoveWindow(this);
}

thread_id BWindow::Run()
{
	fThreadStarted = true;
	return BLooper::Run();
}

void BWindow::Show()
{
	if (!Lock())
		return;
	if (!fThreadStarted)
		Run();
	// On screen but minimized: brought back, not shown once more.
	const bool bringBack = fMinimized && fShowLevel <= 0;
	// The level starts at 1, so the first Show() reaches 0 and puts the window up. When bringBack
	// is true the decrement is skipped: a minimized window at level 0 stays at 0, and one later
	// Hide() still hides it.
	if (bringBack || --fShowLevel == 0) {
		fMinimized = false;
		display::Post(display::ShowWindow{fId, true});
	}
	Unlock();
}

void BWindow::Hide()
{
	if (!Lock())
		return;
	if (++fShowLevel == 1)
		display::Post(display::ShowWindow{fId, false});
	Unlock();
}

bool BWindow::IsHidden() const
{
	BWindow* self = const_cast<BWindow*>(this);
	// A window that can't be locked counts as hidden.
	if (!self->Lock())
		return true;
	const bool hidden = fShowLevel > 0 || fMinimized;
	self->Unlock();
	return hidden;
}

void BWindow::Quit()
{
	// On the window's own thread, or when no thread was started, the display is told before the
	// looper quits. For other callers the destructor posts the command.
	if (IsLooperThread() || Thread() < 0)
		display::Post(display::DestroyWindow{fId});
	BLooper::Quit();
}

bool BWindow::QuitRequested()
{
	return true;
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BWindow::DispatchMessage(BMessage* message, BHandler* target)
{
	int32 viewId;
	if (message->FindInt32(BPrivate::kViewField, &viewId) == B_OK) {
		// The view may have been removed while the message was queued; its message is then dropped
		// and does not fall through to the window.
		if (BView* view = FindView(uint32(viewId)))
			view->MessageReceived(message);
		return;
	}
	if (target == this || target == nullptr) {
		switch (message->what) {
			case B_WINDOW_RESIZED:
				// No SetWindowFrame goes back to the display, which already has this size.
				Resized(message->FindFloat("width"), message->FindFloat("height"));
				return;
			case B_WINDOW_MOVED:
				fFrame.OffsetTo(message->FindFloat("x"), message->FindFloat("y"));
				FrameMoved(fFrame.LeftTop());
				return;
			case B_WINDOW_ACTIVATED:
				fActive = message->FindBool("active");
				WindowActivated(fActive);
				return;
			case BPrivate::kKeyShortcut:
				ShortcutPressed(uint32(message->FindInt32("key")),
					uint32(message->FindInt32("modifiers")));
				return;
			case B_MINIMIZE:
				fMinimized = message->FindBool("minimize");
				return;
			default:
				break;
		}
	}
	BLooper::DispatchMessage(message, target);
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	// Takes ownership at once, so the message is freed even when it isn't stored. A null message
	// for a known combination empties that entry, which ShortcutPressed() then skips; for a new
	// combination it adds nothing.
	std::unique_ptr<BMessage> owned(message);
	auto same = std::find_if(fShortcuts.begin(), fShortcuts.end(),
		[&](const Shortcut& shortcut) {
			return shortcut.key == key && shortcut.modifiers == modifiers;
		});
	if (same != fShortcuts.end())
		same->message = std::move(owned);
	else if (owned != nullptr)
		fShortcuts.push_back({key, modifiers, std::move(owned)});
}

// Goes through the window's queue as any message does, so the close box's path
// and the application's quit are the same whichever way they are asked for.
void BWindow::ShortcutPressed(uint32 key, uint32 modifiers)
{
	// The window's own shortcuts come first, which lets them replace the built-in Ctrl+W and
	// Ctrl+Q below. Modifiers must match exactly: Ctrl+Shift+W does not close the window.
	for (const Shortcut& shortcut : fShortcuts) {
		if (shortcut.key == key && shortcut.modifiers == modifiers && shortcut.message) {
			PostMessage(shortcut.message.get());
			return;
		}
	}
	if (modifiers != B_COMMAND_KEY)
		return;
	if (key == 'w' && !(fFlags & B_NOT_CLOSABLE))
		PostMessage(B_QUIT_REQUESTED);
	else if (key == 'q' && be_app != nullptr)
		be_app->PostMessage(B_QUIT_REQUESTED);
}

void BWindow::FrameResized(float, float)
{
}

void BWindow::FrameMoved(BPoint)
{
}

void BWindow::WindowActivated(bool)
{
}

void BWindow::Resized(float width, float height)
{
	// Keeps FrameResized() from running again if the display reports a size that ResizeTo() has
	// already applied.
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	// Width is right minus left: with left at 10, a width of 199 gives right 209, which covers 200
	// pixels.
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	fTop->ResizeTo(width, height);
	FrameResized(width, height);
}

void BWindow::AddChild(BView* child, BView* before)
{
	fTop->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTop->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTop->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTop->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	return fTop->FindView(name);
}

namespace {

BView* FindById(BView* view, uint32 id)
{
	// Only descendants are compared, so the top view itself is never returned.
	for (int32 i = 0; i < view->CountChildren(); ++i) {
		BView* child = view->ChildAt(i);
		if (child->DisplayId() == id)
			return child;
		if (BView* found = FindById(child, id))
			return found;
	}
	return nullptr;
}

}

BView* BWindow::FindView(uint32 displayId) const
{
	return FindById(fTop.get(), displayId);
}

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::SetTitle(const char* title)
{
	fTitle.SetTo(title != nullptr ? title : "");
	display::Post(display::SetWindowTitle{fId, fTitle.String()});
}

void BWindow::MoveTo(float x, float y)
{
	fFrame.OffsetTo(x, y);
	display::Post(display::SetWindowFrame{fId, fFrame});
}

void BWindow::ResizeTo(float width, float height)
{
	Resized(width, height);
	display::Post(display::SetWindowFrame{fId, fFrame});
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	display::Post(display::SetSizeLimits{fId, minWidth, maxWidth,
		minHeight, maxHeight});
}

void BWindow::SetWorkspaces(uint32 workspaces)
{
	if (!Lock())
		return;
	fWorkspaces = workspaces;
	display::Post(display::SetWorkspaces{fId, workspaces});
	Unlock();
}

uint32 BWindow::Workspaces() const
{
	return fWorkspaces;
}

void BWindow::Activate(bool active)
{
	if (!Lock())
		return;
	if (active)
		display::Post(display::ActivateWindow{fId});
	Unlock();
}

bool BWindow::IsActive() const
{
	// What the display last reported, not what Activate() asked for.
	return fActive;
}
