// Inside the display, main thread only: the widgets of every window and view,
// found by id, and the way input leaves them as messages.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

#include <Message.h>

#include "Display.h"

namespace display {

// A window's content area. Close boxes, resizes, moves, activation and drops
// become messages to the window; Enter triggers the default view.
class WindowWidget : public QWidget {
public:
	explicit WindowWidget(const WindowSpec& desc);

	uint32 Id() const { return fId; }
	void Post(BMessage&& message);
	// Sets the geometry the model asked for; such a change is not reported back.
	void SetFrame(BRect frame);
	void ApplySizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void SetDefaultView(uint32 view) { fDefaultView = view; }

protected:
	void closeEvent(QCloseEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;
	void moveEvent(QMoveEvent* event) override;
	void changeEvent(QEvent* event) override;
	void keyPressEvent(QKeyEvent* event) override;
	void dragEnterEvent(QDragEnterEvent* event) override;
	void dragMoveEvent(QDragMoveEvent* event) override;
	void dropEvent(QDropEvent* event) override;

private:
	const uint32 fId;
	const uint32 fFlags;
	const std::shared_ptr<BPrivate::LooperPort> fPort;
	QSize fModelSize;
	uint32 fDefaultView = 0;
};

// A plain view: filled with its view colour, with its background bitmap on top.
class ViewWidget : public QWidget {
public:
	ViewWidget(const ViewSpec& desc, QWidget* parent);

	void SetColors(rgb_color viewColor, bool hasViewColor);
	void SetBitmap(std::shared_ptr<const PixelBuffer> pixels, uint32 options);

protected:
	void paintEvent(QPaintEvent* event) override;

private:
	rgb_color fViewColor;
	bool fHasViewColor;
	std::shared_ptr<const PixelBuffer> fPixels;
	uint32 fOptions = 0;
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
	void PostToWindow(uint32 window, BMessage&& message);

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

// X11 only (no-ops elsewhere): is an X display reachable; move a window to a
// workspace (B_CURRENT_WORKSPACE: the one on screen).
bool X11DisplayReachable();
void X11SetWorkspaces(QWidget* window, uint32 workspaces);

// X11 only (X11Drop.cpp): another program's drop on `window`, taken over while Qt
// delivers it. True when its data will come to the window as the drop message,
// received off the main thread; false when Qt's data of the drop is to be used.
bool X11ReceiveDrop(WindowWidget* window, QPointF where);
// Starts watching the drag and drop messages Qt gets; once the application exists.
void X11WatchDrops();
// Ends every drop still being received; their messages are not posted.
void X11EndDrops();

}
