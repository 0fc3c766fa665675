// Message codes the platform itself sends or understands, four-character codes
// with the first character in the most significant byte.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
	B_QUIT_REQUESTED = FourCC("_QRQ"),
	B_ABOUT_REQUESTED = FourCC("_ABR"),
	B_READY_TO_RUN = FourCC("_RTR"),
	B_WINDOW_RESIZED = FourCC("_WRS"),
	B_WINDOW_MOVED = FourCC("_WMV"),
	B_WINDOW_ACTIVATED = FourCC("_ACT"),
	// The window was minimized or brought back (bool "minimize").
	B_MINIMIZE = FourCC("_WMN"),
	B_KEY_DOWN = FourCC("_KYD"),
	B_MOUSE_DOWN = FourCC("_MDN"),
	B_SIMPLE_DATA = FourCC("DATA"),
	B_MIME_DATA = FourCC("MIME"),
	B_MESSAGE_NOT_UNDERSTOOD = FourCC("_MNU"),
};

// Launch flags of an application (the executable's 'APPF' resource).
enum : uint32 {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8,
};
