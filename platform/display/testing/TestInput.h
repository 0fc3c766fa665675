// Test input: drives the program's windows through the display's own input path,
// the way a user would (clicks, typing, keys, drops, close boxes, resizes), and
// reads back what the screen shows. For the in-process GUI tests only; the program
// itself never links it. Qt-free: views and windows are named by their display ids
// (BView::DisplayId(), BWindow::DisplayId()). It knows the widgets only by the
// face every view's widget offers (qt/TestFace.h), not by their Qt classes.
//
// Every call is made from a test thread, never from the main thread (which runs
// BApplication::Run): it runs on the main thread after every display command queued
// before it, and returns once Qt has delivered the events. What a window does with
// the resulting messages happens later, on the window's thread: a test waits for
// it with EventuallyOnDisplay (tests/support).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <Rect.h>
#include <SupportDefs.h>

namespace display::testing {

enum class Key {
	Enter, Escape, Tab, Backtab, Space, Backspace, Delete, Left, Right, Up, Down, Home,
	End, A, C, Q, V, W, X, Z,
};

enum Modifiers : uint32 {
	kNoModifiers = 0,
	kControl = 1,
	kShift = 2,
};

// Runs fn on the main thread, after the commands queued so far, and waits for it.
void OnMain(const std::function<void()>& fn);

// Clicks the view's widget with the left button (at `where` in the view's
// coordinates, or its middle). False when the view is not on screen.
bool Click(uint32 view);
bool Click(uint32 view, BPoint where);
// Gives the view the keyboard focus and types the UTF-8 text into it.
bool TypeText(uint32 view, const std::string& utf8);
// Presses a key in the widget that has the focus in the window.
bool PressKey(uint32 window, Key key, uint32 modifiers = kNoModifiers);
// The view that has the keyboard focus in the window, 0 when none of ours has.
uint32 FocusedView(uint32 window);
// Drops data on the window at `where` (content-area coordinates): each pair is a
// mime type and its bytes ("text/plain", "text/uri-list", ...). False when the
// window is not on screen or does not take the drop.
bool Drop(uint32 window, BPoint where,
	const std::vector<std::pair<std::string, std::string>>& data);
// Drops text with Qt's own text type on the window, as another program's drag
// offers it (Qt's text of the drop, UTF-8).
bool DropText(uint32 window, BPoint where, const std::string& utf8);
// Drags data over the window at `where` without dropping it (it enters, moves and
// leaves), as a drag passing by does: how often the data was read meanwhile, or
// -1 when the window is not on screen or the spot does not take the drag.
int DragOver(uint32 window, BPoint where,
	const std::vector<std::pair<std::string, std::string>>& data);
// The close box, as the window manager presses it.
bool CloseBox(uint32 window);
// Resizes the content area to width x height pixels, as the user drags the frame.
bool Resize(uint32 window, int width, int height);

// What the screen shows.
bool IsOnScreen(uint32 window);
// The content area in screen coordinates, right and bottom included.
BRect ScreenFrame(uint32 window);
std::string WindowTitle(uint32 window);
// The text the view's widget shows (a label, a text field's or a text view's text;
// a field that hides typing shows its mask).
std::string WidgetText(uint32 view);
// The view's frame on screen relative to its window's content area.
BRect WidgetFrame(uint32 view);
bool IsWidgetVisible(uint32 view);
// The widget's pixel size of its font.
int WidgetFontPixelSize(uint32 view);
// The window's content area as drawn, saved to a PNG file.
bool Grab(uint32 window, const std::string& pngPath);

// Background pictures as the display gives them to plain views. A picture is named
// by the address of its pixels (BBitmap::Pixels().get()), null for "no picture".
// From now on, records every picture the view is given on screen, in order.
void RecordPictures(uint32 view);
// The pictures recorded for the view so far. Needs no display round trip, so it
// may be called once the application's loop has ended.
std::vector<const void*> RecordedPictures(uint32 view);
// The view's area as its window draws it (drawn even while the window is hidden):
// width x height pixels, rows from the top, each 0xRRGGBB. Empty when the view is
// not on screen.
std::vector<uint32> GrabView(uint32 view, int* width = nullptr, int* height = nullptr);

// Whether the window system has mapped the window and it can be seen (on X11: the
// window manager has shown it and it has been exposed).
bool IsExposed(uint32 window);

// Menu fields: opens the field's menu with a click and picks the item with this
// label with the arrow keys and Return, as a user does. False when the field or
// the item is not on screen.
bool ChooseMenuItem(uint32 view, const std::string& label);
// The labels of the items the field's menu shows, in order.
std::vector<std::string> MenuItemLabels(uint32 view);
// The name a screen reader gives the view: the text of the label that Qt's
// accessibility interface says labels the widget that takes the view's focus, or
// else that interface's own name.
std::string AccessibleName(uint32 view);

// The window's icon (title bar, task switcher) at side x side pixels, each
// 0xAARRGGBB, rows from the top; empty when the window has no icon.
std::vector<uint32> WindowIcon(uint32 window, int side);

}	// namespace display::testing
