// Every change to what is on screen, in one table: the commands the kits send
// the display. Values and ids only, never pointers into window state; pixels
// travel as shared, reference-counted buffers, long texts as shared strings.
// A command that changes one view names it in `view`; the display hands it to
// that view's widget, and does nothing once the view is gone.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include <GraphicsDefs.h>
#include <PixelBuffer.h>
#include <Rect.h>
#include <SupportDefs.h>

namespace display {

class InputSink;

// The kits' panel grey. A view erased with it, and the default high colour (black)
// drawn on it, show the window and text colours the person chose for the desktop,
// when they chose any; a program's other colours stay its own.
inline constexpr rgb_color kPanelGrey{216, 216, 216, 255};

// What every view shares, as the create commands carry it.
struct ViewSpec {
	uint32 window = 0;
	uint32 id = 0;
	uint32 parent = 0; // 0: the window's content area
	BRect frame;
	std::string name;
	rgb_color viewColor{255, 255, 255, 255};
	bool hasViewColor = false;
	rgb_color highColor{0, 0, 0, 255};
	rgb_color lowColor{255, 255, 255, 255};
	float fontSize = 12;
	bool hidden = false;
	std::shared_ptr<const PixelBuffer> bitmap;
	// Tiled over the view, else drawn once at its own size from the top-left corner.
	bool tileBitmap = false;
	// What assistive technology calls the view and says of it; empty: what the
	// widget itself says (a control's label, for one).
	std::string accessibleName;
	std::string accessibleDescription;
};

struct WindowSpec {
	uint32 id = 0;
	BRect frame;
	std::string title;
	// A border and no title bar.
	bool bordered = false;
	bool closable = true;
	bool minimizable = true;
	bool zoomable = true;
	bool resizable = true;
	float minWidth = 0, maxWidth = 32768, minHeight = 0, maxHeight = 32768;
	// Where the window's input goes.
	std::shared_ptr<InputSink> input;
};

// Windows.
struct CreateWindow {
	WindowSpec desc;
};
struct ShowWindow {
	uint32 window;
	bool show;
};
struct DestroyWindow {
	uint32 window;
};
struct SetWindowTitle {
	uint32 window;
	std::string title;
};
// The content area's frame in screen coordinates.
struct SetWindowFrame {
	uint32 window;
	BRect frame;
};
struct SetSizeLimits {
	uint32 window;
	float minWidth, maxWidth, minHeight, maxHeight;
};
// A bit set, bit i for workspace i; 0: the one on screen; all bits: every one.
struct SetWorkspaces {
	uint32 window;
	uint32 workspaces;
};
struct ActivateWindow {
	uint32 window;
};
// Enter triggers this view (a button) in the window; 0 for none.
struct SetDefaultView {
	uint32 window;
	uint32 view;
};

// Every view.
// A plain view: its view colour, and its background bitmap if it has one.
struct CreateView {
	ViewSpec desc;
};
struct RemoveView {
	uint32 view;
};
// In the parent's coordinates.
struct SetViewFrame {
	uint32 view;
	BRect frame;
};
struct SetViewColors {
	uint32 view;
	rgb_color viewColor;
	bool hasViewColor;
	rgb_color high;
	rgb_color low;
};
struct SetViewFontSize {
	uint32 view;
	float size;
};
// Null pixels remove the picture.
struct SetViewBitmap {
	uint32 view;
	std::shared_ptr<const PixelBuffer> pixels;
	bool tiled;
};
struct InvalidateView {
	uint32 view;
};
struct ShowView {
	uint32 view;
	bool show;
};
struct FocusView {
	uint32 view;
};
// Empty texts: what the widget itself says.
struct SetViewAccessibleText {
	uint32 view;
	std::string name;
	std::string description;
};

// Every control (BControl and what derives from it). A press or change by the
// user comes back as ControlChanged.
struct SetControlLabel {
	uint32 view;
	std::string label;
};
// Shown; not reported back as the user's input. Each value the program sets has
// a new generation; a change the user makes is reported with the generation of the
// value it changed.
struct SetControlValue {
	uint32 view;
	int32 value;
	uint32 generation;
};
struct SetControlEnabled {
	uint32 view;
	bool enabled;
};

// BButton. Label, value and enabled state change through the control commands.
struct CreateButton {
	ViewSpec desc;
	std::string label;
	bool enabled;
	bool isDefault;
};
// Draws the button as the window's default one (Enter itself is SetDefaultView).
struct SetButtonDefault {
	uint32 view;
	bool isDefault;
};

// BCheckBox and BRadioButton. Radio buttons with one parent widget form one group
// on screen as well.
struct CreateCheckBox {
	ViewSpec desc;
	std::string label;
	int32 value;
	uint32 generation;
	bool enabled;
	bool radio;
};

// BStringView. Its high colour is the colour of the text (SetViewColors), its font
// size the view's (SetViewFontSize).
enum class Alignment : uint32 { Left, Right, Center };
// A status line's changes are announced by assistive technology.
struct CreateStringView {
	ViewSpec desc;
	std::string text;
	Alignment alignment;
	bool status;
};
struct SetStringViewText {
	uint32 view;
	std::string text;
};
struct SetStringViewAlignment {
	uint32 view;
	Alignment alignment;
};
struct SetStringViewStatus {
	uint32 view;
	bool status;
};

// BBox.
enum class Border : uint32 { Plain, Fancy, None };
struct CreateBox {
	ViewSpec desc;
	std::string label;
	Border border;
};
struct SetBoxLabel {
	uint32 view;
	std::string label;
};
struct SetBoxBorder {
	uint32 view;
	Border border;
};

// BMenuField: its label, the divider and the items of its menu. Choosing an item
// comes back as MenuItemChosen.
struct MenuFieldState {
	std::string label;
	// Below 0: right after the label.
	float divider = -1;
	std::vector<std::string> items;
	// The item whose label the field shows; -1 shows menuName.
	int32 shown = -1;
	std::string menuName;
};
struct CreateMenuField {
	ViewSpec desc;
	MenuFieldState state;
};
// Shows the menu anew.
struct SetMenuFieldItems {
	uint32 view;
	std::vector<std::string> items;
	int32 shown;
	std::string menuName;
};
struct SetMenuFieldLabel {
	uint32 view;
	std::string label;
	float divider;
};

// BTextControl. Its label and enabled state change through the control commands;
// the user's edits come back as TextControlEdited, Enter as ControlChanged.
// With hideTyping the field shows a mask for each character (a password).
struct CreateTextControl {
	ViewSpec desc;
	std::string label;
	std::string text;
	uint32 generation;
	float divider;
	bool enabled;
	bool hideTyping = false;
};
struct SetTextControlText {
	uint32 view;
	std::string text;
	uint32 generation;
};
struct SetTextControlDivider {
	uint32 view;
	float divider;
};
struct SetTextControlHideTyping {
	uint32 view;
	bool hide;
};

// BTextView. The text goes to the screen whole only when the program sets it, with
// its generation; what the user does comes back as TextViewEdited, one small change
// at a time, tagged with the generation it was made against.
struct CreateTextView {
	ViewSpec desc;
	std::shared_ptr<const std::string> text;
	uint32 generation;
	BRect textRect;
	std::string fontFamily;
	bool editable;
};
struct SetTextViewText {
	uint32 view;
	std::shared_ptr<const std::string> text;
	uint32 generation;
};
struct SetTextViewTextRect {
	uint32 view;
	BRect rect;
};
// The size goes with SetViewFontSize; this is the family (empty: the default).
struct SetTextViewFontFamily {
	uint32 view;
	std::string family;
};
struct SetTextViewEditable {
	uint32 view;
	bool editable;
};

// BScrollView. Its target is created as its child right after it; the scroll bars
// drive the target's own scrolling.
struct CreateScrollView {
	ViewSpec desc;
	bool horizontal;
	bool vertical;
	int border;	// pixels on every side
	bool fancy;
	int barWidth;	// of the vertical bar
	int barHeight;	// of the horizontal bar
};

// BAlert: a dialog modal for its window. The answer travels back through a shared
// AlertAnswer, which the window's thread waits on; the first answer counts (a
// button, or -1 when quitting).
class AlertAnswer {
public:
	// Any thread; later answers are ignored.
	void Give(int32 index)
	{
		{
			std::lock_guard lock(fMutex);
			if (fGiven)
				return;
			fGiven = true;
			fIndex = index;
		}
		fChanged.notify_all();
	}

	bool IsGiven()
	{
		std::lock_guard lock(fMutex);
		return fGiven;
	}

	int32 Wait()
	{
		std::unique_lock lock(fMutex);
		fChanged.wait(lock, [this] { return fGiven; });
		return fIndex;
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	bool fGiven = false;
	int32 fIndex = -1;
};
enum class AlertIcon : uint32 { None, Info, Warning, Stop };
struct ShowAlert {
	uint32 alert;
	uint32 window;	// 0: no window, the alert is not modal
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	AlertIcon icon;
	std::shared_ptr<AlertAnswer> answer;
};
// Closes the alert's dialog if it is still open.
struct CloseAlert {
	uint32 alert;
};

// Runs a function on the display's thread, in order with the other commands (the
// tests' way to look at the screen).
struct RunOnDisplay {
	std::function<void()> function;
};

using CommandVariant = std::variant<
	CreateWindow, ShowWindow, DestroyWindow, SetWindowTitle, SetWindowFrame, SetSizeLimits,
	SetWorkspaces, ActivateWindow, SetDefaultView,
	CreateView, RemoveView, SetViewFrame, SetViewColors, SetViewFontSize, SetViewBitmap,
	InvalidateView, ShowView, FocusView, SetViewAccessibleText,
	SetControlLabel, SetControlValue, SetControlEnabled,
	CreateButton, SetButtonDefault,
	CreateCheckBox,
	CreateStringView, SetStringViewText, SetStringViewAlignment, SetStringViewStatus,
	CreateBox, SetBoxLabel, SetBoxBorder,
	CreateMenuField, SetMenuFieldItems, SetMenuFieldLabel,
	CreateTextControl, SetTextControlText, SetTextControlDivider, SetTextControlHideTyping,
	CreateTextView, SetTextViewText, SetTextViewTextRect, SetTextViewFontFamily,
	SetTextViewEditable,
	CreateScrollView,
	ShowAlert, CloseAlert,
	RunOnDisplay>;

// One command: any of the table above. A class, so that kit headers can name it
// without including this one.
struct Command : CommandVariant {
	using CommandVariant::CommandVariant;
};

}
