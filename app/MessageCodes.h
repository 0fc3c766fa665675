// The program's own message codes.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
	kMsgFlame = 128,	// the flame button, to the options window
	kMsgTitles = 129,	// a titles menu item, int32 "count"
	kMsgSend = 131,	// the Send button, to the composer window
	kMsgAbout = 132,	// the "?" button, to the options window
	kMsgBannerFrame = FourCC("abcd"),	// int32 "zibby": the frame to show
};
