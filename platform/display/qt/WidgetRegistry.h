// Inside the display, main thread only: the registry of what is on screen, the
// widgets of every window and view found by their ids, and the way input leaves
// them for the windows' queues. It does not draw anything itself, and knows the
// widgets only by their base class.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <memory>

#include "Display.h"
#include "DisplayInput.h"

class QWidget;

namespace display {

class WindowWidget;

class WidgetRegistry {
public:
	static WidgetRegistry& Get();

	WidgetRegistry();
	~WidgetRegistry();

	void AddWindow(std::unique_ptr<WindowWidget> window);
	WindowWidget* Window(uint32 id) const;
	void DestroyWindow(uint32 id);
	void DestroyAll();
	void NoteShown(uint32 window);
	uint32 FirstShown() const { return fFirstShown; }

	// Whether a view's colours go into its widget's palette, or the widget paints
	// them itself (a plain view does).
	enum class Colors { InPalette, Painted };
	// Places a new view's widget under its parent (or the window), sets its frame,
	// colours, font size and visibility, and registers it under desc.id. A view
	// whose window is gone is deleted at once.
	void AddView(const ViewSpec& desc, QWidget* widget, Colors colors = Colors::InPalette);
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

private:
	std::map<uint32, std::unique_ptr<WindowWidget>> fWindows;
	std::map<uint32, QPointer<QWidget>> fViews;
	uint32 fFirstShown = 0;
	PictureObserver fPictureObserver;
};

}
