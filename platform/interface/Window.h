// BWindow: a looper with a window on screen and a tree of views.
// The program relies on the frame being the content area in screen coordinates;
// on Run() starting the thread without showing the window, and the first Show()
// of a window whose thread has not started starting it; on Show()/Hide() nesting
// (IsHidden() is true while hides outnumber shows; a new window is hidden); on
// Show, Hide, IsHidden, SetWorkspaces and Activate taking the window's lock
// themselves; on IsHidden() being true also while the user has the window
// minimized, and Show() then bringing it back (without nesting one level deeper),
// so that showing until IsHidden() is false always puts the window on screen; on
// the close box calling QuitRequested() on the window's thread (true quits the
// window); on SetSizeLimits, FrameResized and Bounds.
// Keys: Ctrl+W asks a closable window to quit, as its close box does, and Ctrl+Q
// asks the application, from any window; AddShortcut adds a window's own (and
// may take these two over).
// The application quits every remaining window and deletes it once its thread has
// ended; the program never deletes a window.
#pragma once

#include <Looper.h>
#include <InterfaceDefs.h>
#include <Rect.h>
#include <String.h>
#include <View.h>

#include <memory>
#include <vector>

class BButton;

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	thread_id Run() override;
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	// The window's own thread ends after this; the window is hidden at once.
	void Quit() override;
	bool QuitRequested() override;
	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* target) override;
	// Called on the window's thread after the user resized it, with the new
	// Bounds().Width() and Height().
	virtual void FrameResized(float width, float height);
	virtual void FrameMoved(BPoint where);
	virtual void WindowActivated(bool active);

	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	// The view whose display id this is, or null.
	BView* FindView(uint32 displayId) const;

	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	const char* Title() const { return fTitle.String(); }
	void SetTitle(const char* title);
	window_type Type() const { return fType; }
	uint32 Flags() const { return fFlags; }

	void MoveTo(float x, float y);
	void MoveTo(BPoint where) { MoveTo(where.x, where.y); }
	void ResizeTo(float width, float height);
	// Limits in Width()/Height() units (pixels - 1), as FrameResized reports them.
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);

	// B_CURRENT_WORKSPACE moves the window to the workspace on screen.
	void SetWorkspaces(uint32 workspaces);
	uint32 Workspaces() const;
	// Brings the window to the front with the focus.
	void Activate(bool active = true);
	bool IsActive() const;

	// The button that Enter triggers (BButton::MakeDefault sets it).
	void SetDefaultButton(BButton* button) { fDefaultButton = button; }
	BButton* DefaultButton() const { return fDefaultButton; }

	// When the key (B_ENTER, B_ESCAPE or a lower-case letter) is pressed with
	// exactly these modifiers (B_COMMAND_KEY, B_SHIFT_KEY; Escape takes none) and
	// nothing in the window takes it, the message is posted to the window. Call
	// it with the window locked (or before it runs).
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);

	// Kit-internal: the window's id on the display.
	uint32 DisplayId() const { return fId; }

private:
	friend class BView;

	struct Shortcut {
		uint32 key;
		uint32 modifiers;
		std::unique_ptr<BMessage> message;
	};

	void Resized(float width, float height);
	void ShortcutPressed(uint32 key, uint32 modifiers);
	BView* TopView() const { return fTop.get(); }

	uint32 fId;
	BRect fFrame;
	BString fTitle;
	window_type fType;
	uint32 fFlags;
	uint32 fWorkspaces;
	std::unique_ptr<BView> fTop;
	int32 fShowLevel = 1;
	bool fDestroying = false;
	bool fActive = false;
	bool fMinimized = false;
	bool fThreadStarted = false;
	BButton* fDefaultButton = nullptr;
	std::vector<Shortcut> fShortcuts;
};
