// Inside the display, main thread only: the widgets of every window and view,
// found by id, and the way input leaves them as messages.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cassert>
#include <concepts>
#include <map>
#include <memory>
#include <variant>

#include "Accessible.h"
#include "Display.h"
#include "DisplayInput.h"

namespace display {

// The user state of a text view's block that continues the line of the block
// before it: the separator between them cuts a long line and is no line break.
constexpr int kTextBlockContinuesLine = 0x5C0F7;

// A window's content area. Close boxes, resizes, moves, activation and drops
// become messages to the window; Enter triggers the default view. To assistive
// technology it is a frame named by its title.
class WindowWidget : public QWidget, public AccessibleSelf {
public:
	explicit WindowWidget(const WindowSpec& desc);

	uint32 Id() const { return fId; }
	void Post(Input input);
	// Sets the geometry the model asked for; such a change is not reported back.
	void SetFrame(BRect frame);
	void ApplySizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void SetDefaultView(uint32 view) { fDefaultView = view; }

	QAccessible::Role AccessibleRole(QAccessible::Role) const override
	{
		return QAccessible::Window;
	}

protected:
	void closeEvent(QCloseEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;
	void moveEvent(QMoveEvent* event) override;
	void changeEvent(QEvent* event) override;
	void paintEvent(QPaintEvent* event) override;
	void keyPressEvent(QKeyEvent* event) override;
	void dragEnterEvent(QDragEnterEvent* event) override;
	void dragMoveEvent(QDragMoveEvent* event) override;
	void dropEvent(QDropEvent* event) override;

private:
	const uint32 fId;
	const bool fResizable;
	const std::shared_ptr<InputSink> fInput;
	QSize fModelSize;
	uint32 fDefaultView = 0;
	bool fMinimized = false;
};

// A plain view: filled with its view colour, with its background bitmap on top.
// While it shows a picture, it is a picture to assistive technology.
class ViewWidget : public QWidget, public AccessibleSelf {
public:
	ViewWidget(const ViewSpec& desc, QWidget* parent);

	void SetColors(rgb_color viewColor, bool hasViewColor);
	void SetBitmap(std::shared_ptr<const PixelBuffer> pixels, bool tiled);

	QAccessible::Role AccessibleRole(QAccessible::Role qtRole) const override;

protected:
	void paintEvent(QPaintEvent* event) override;

private:
	rgb_color fViewColor;
	bool fHasViewColor;
	std::shared_ptr<const PixelBuffer> fPixels;
	bool fTiled = false;
};

class Screen {
public:
	static Screen& Get();

	void AddWindow(std::unique_ptr<WindowWidget> window);
	WindowWidget* Window(uint32 id) const;
	void DestroyWindow(uint32 id);
	void DestroyAll();
	void NoteShown(uint32 window);
	uint32 FirstShown() const { return fFirstShown; }

	// Places a new view's widget under its parent (or the window), sets its frame,
	// colours, font size and visibility, and registers it under desc.id. A view
	// whose window is gone is deleted at once.
	void AddView(const ViewSpec& desc, QWidget* widget);
	// The view's widget, or null when it is gone.
	QWidget* Widget(uint32 view) const;
	void RemoveView(uint32 view);
	// Posts input to the window's queue; dropped when the window is gone.
	void PostToWindow(uint32 window, Input input);

	// Tests only: told on the main thread of every background picture a plain view
	// is given (null when it is removed), in the order the views get them.
	using PictureObserver = std::function<void(uint32 view, const PixelBuffer* pixels)>;
	void SetPictureObserver(PictureObserver observer) { fPictureObserver = std::move(observer); }
	void NotePicture(uint32 view, const PixelBuffer* pixels) const
	{
		if (fPictureObserver)
			fPictureObserver(view, pixels);
	}

	static QRect Geometry(BRect frame);
	static QColor Color(rgb_color color);
	// Background colour for widgets other than plain views.
	static void ApplyViewColor(QWidget* widget, rgb_color color, bool hasViewColor);

private:
	std::map<uint32, std::unique_ptr<WindowWidget>> fWindows;
	std::map<uint32, QPointer<QWidget>> fViews;
	uint32 fFirstShown = 0;
	PictureObserver fPictureObserver;
};

// A widget that takes the commands of type C for its view (commands that name
// their `view` and have no Apply function below): the display hands it each one.
template<class C>
class Takes {
public:
	virtual void Apply(const C& command) = 0;

protected:
	~Takes() = default;
};

// How each command reaches the screen, main thread only.
// Windows (Screen.cpp).
void Apply(Screen& screen, const CreateWindow& command);
void Apply(Screen& screen, const ShowWindow& command);
void Apply(Screen& screen, const DestroyWindow& command);
void Apply(Screen& screen, const SetWindowTitle& command);
void Apply(Screen& screen, const SetWindowFrame& command);
void Apply(Screen& screen, const SetSizeLimits& command);
void Apply(Screen& screen, const SetWorkspaces& command);
void Apply(Screen& screen, const ActivateWindow& command);
void Apply(Screen& screen, const SetDefaultView& command);
// Every view (Screen.cpp).
void Apply(Screen& screen, const CreateView& command);
void Apply(Screen& screen, const RemoveView& command);
void Apply(Screen& screen, const SetViewFrame& command);
void Apply(Screen& screen, const SetViewColors& command);
void Apply(Screen& screen, const SetViewFontSize& command);
void Apply(Screen& screen, const SetViewBitmap& command);
void Apply(Screen& screen, const InvalidateView& command);
void Apply(Screen& screen, const ShowView& command);
void Apply(Screen& screen, const FocusView& command);
void Apply(Screen& screen, const SetViewAccessibleText& command);
// Each control's widget is made in its own file (ButtonWidget.cpp, ...).
void Apply(Screen& screen, const CreateButton& command);
void Apply(Screen& screen, const CreateCheckBox& command);
void Apply(Screen& screen, const CreateStringView& command);
void Apply(Screen& screen, const CreateBox& command);
void Apply(Screen& screen, const CreateMenuField& command);
void Apply(Screen& screen, const CreateTextControl& command);
void Apply(Screen& screen, const CreateTextView& command);
void Apply(Screen& screen, const CreateScrollView& command);
// Alerts (AlertDialog.cpp).
void Apply(Screen& screen, const ShowAlert& command);
void Apply(Screen& screen, const CloseAlert& command);
// Display.cpp.
void Apply(Screen& screen, const RunOnDisplay& command);

// Every other command goes to its view's widget, which Takes it; nothing happens
// when the view is gone. A widget that does not take a command its view sends is
// a widget that lacks a Takes<C>.
template<class C>
	requires requires(const C& command) { { command.view } -> std::convertible_to<uint32>; }
void Apply(Screen& screen, const C& command)
{
	QWidget* widget = screen.Widget(command.view);
	if (auto* taker = dynamic_cast<Takes<C>*>(widget))
		taker->Apply(command);
	else
		assert(widget == nullptr);
}

// Any command.
inline void ApplyCommand(Screen& screen, const Command& command)
{
	std::visit([&screen](const auto& one) { Apply(screen, one); }, command);
}

// Display.cpp: a window is being painted; benchmarks learn when the first frame
// is on screen.
void NoteFirstFramePainted();

// X11 only (no-ops elsewhere): move a window to a workspace (B_CURRENT_WORKSPACE:
// the one on screen); empty the window's title properties (Qt puts the
// application's name in place of an empty title).
void X11SetWorkspaces(QWidget* window, uint32 workspaces);
void X11ClearTitle(QWidget* window);

// X11 only (X11Drop.cpp): another program's drop on `window`, taken over while Qt
// delivers it. True when its data will come to the window as the drop message,
// received off the main thread; false when Qt's data of the drop is to be used.
bool X11ReceiveDrop(WindowWidget* window, QPointF where);
// Starts watching the drag and drop messages Qt gets; once the application exists.
void X11WatchDrops();
// Ends every drop still being received; their messages are not posted.
void X11EndDrops();

}
