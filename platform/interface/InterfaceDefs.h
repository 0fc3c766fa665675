// Constants of windows and views: window types and flags, workspaces, resizing
// modes, view flags, alignment and borders.
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

enum window_type : uint32 {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
};

// Window flags.
enum : uint32 {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
};

// Keys and modifiers of shortcuts (BWindow::AddShortcut); a letter is its
// lower-case character.
enum : uint32 {
	B_ENTER = 0x0a,
	B_ESCAPE = 0x1b,
};
enum : uint32 {
	B_SHIFT_KEY = 0x00000001,
	B_COMMAND_KEY = 0x00000002,
};

// Workspaces: a bit set, bit i for workspace i; 0 means the one on screen.
enum : uint32 {
	B_CURRENT_WORKSPACE = 0,
	B_ALL_WORKSPACES = 0xffffffff,
};

// Resizing modes: how a view's edges follow its parent's when the parent resizes.
// One horizontal and one vertical rule, combined with |.
enum : uint32 {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_LEFT = 0x0001,
	B_FOLLOW_RIGHT = 0x0002,
	B_FOLLOW_LEFT_RIGHT = 0x0003,
	B_FOLLOW_H_CENTER = 0x0004,
	B_FOLLOW_TOP = 0x0010,
	B_FOLLOW_BOTTOM = 0x0020,
	B_FOLLOW_TOP_BOTTOM = 0x0030,
	B_FOLLOW_V_CENTER = 0x0040,
	B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000u,
	B_WILL_DRAW = 0x20000000u,
	B_PULSE_NEEDED = 0x10000000u,
	B_NAVIGABLE_JUMP = 0x08000000u,
	B_FRAME_EVENTS = 0x04000000u,
	B_NAVIGABLE = 0x02000000u,
};

enum alignment : uint32 {
	B_ALIGN_LEFT = 0,
	B_ALIGN_RIGHT = 1,
	B_ALIGN_CENTER = 2,
};

enum border_style : uint32 {
	B_PLAIN_BORDER = 0,
	B_FANCY_BORDER = 1,
	B_NO_BORDER = 2,
};

// SetViewBitmap options.
enum : uint32 {
	B_TILE_BITMAP = 0x00040000,
};
