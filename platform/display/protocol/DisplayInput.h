// What the user did on screen, as the display reports it to a window: close boxes,
// resizes, moves, activation, drops, and what a view's widget was given (clicks,
// edits, choices). Values only. The display posts each one to the window's sink,
// in the order Qt delivered the events, from the main thread; the window turns
// them into messages on its queue, so a handler sees the input that came before
// its message.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <SupportDefs.h>

namespace display {

// Windows.
// The close box was pressed; the window decides.
struct CloseRequested {};
// The user resized the content area: the new Width() and Height() (pixels - 1).
struct WindowResized {
	float width;
	float height;
};
// The content area's new top-left corner in screen coordinates.
struct WindowMoved {
	float x;
	float y;
};
struct WindowActivated {
	bool active;
};
// The window was minimized (true) or brought back from it (false).
struct WindowMinimized {
	bool minimized;
};
// A key pressed with Ctrl, or Escape, that nothing in the window took: the key as
// the kits name it (a lower-case letter, kKeyEnter, kKeyEscape) and its modifiers.
constexpr uint32 kKeyEnter = 0x0a;
constexpr uint32 kKeyEscape = 0x1b;
struct KeyShortcut {
	uint32 key;
	bool command;
	bool shift;
};
// Data dropped on the window at (x, y) in the content area: each offered type
// once, by MIME type, with its bytes; the text the drop offers, if any, last as
// "text/plain".
struct Dropped {
	std::vector<std::pair<std::string, std::string>> data;
	float x;
	float y;
};

// Views.
// The user pressed or changed a control (with the mouse, the keys or assistive
// technology); `value` is what it shows now, for controls that have one (check
// boxes and radio buttons).
struct ControlChanged {
	uint32 view;
	std::optional<int32> value;
	// Of the value set by the program that the change was made to.
	uint32 generation = 0;
};
// A text field's whole text after a change on screen the program did not make
// (typing, pasting, an input method, assistive technology), with the generation of
// the text the change was made to.
struct TextControlEdited {
	uint32 view;
	uint32 generation;
	std::string text;
};
// One change the user made to a text view, against text of `generation`: at `at`
// (UTF-16 units from the start) `removed` units went and `text` (UTF-8, newlines
// as '\n') came.
struct TextViewEdited {
	uint32 view;
	uint32 generation;
	int32 at;
	int32 removed;
	std::string text;
};
// The item at `index` was chosen from a menu field's menu.
struct MenuItemChosen {
	uint32 view;
	int32 index;
};

using Input = std::variant<CloseRequested, WindowResized, WindowMoved, WindowActivated, WindowMinimized,
	KeyShortcut, Dropped,
	ControlChanged, TextControlEdited, TextViewEdited, MenuItemChosen>;

// Where a window's input goes (each window gives the display its own).
class InputSink {
public:
	virtual ~InputSink();
	virtual void Post(Input input) = 0;
};

}
