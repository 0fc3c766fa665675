// Type codes of typed message fields, four-character codes as the platform's
// messages use them. B_MIME_TYPE marks data offered under a MIME type name, which
// is how drops carry their "text/plain" text.
#pragma once

#include "SupportDefs.h"

enum : type_code {
	B_ANY_TYPE = FourCC("ANYT"),
	B_BOOL_TYPE = FourCC("BOOL"),
	B_INT32_TYPE = FourCC("LONG"),
	B_INT64_TYPE = FourCC("LLNG"),
	B_FLOAT_TYPE = FourCC("FLOT"),
	B_STRING_TYPE = FourCC("CSTR"),
	B_POINTER_TYPE = FourCC("PNTR"),
	B_POINT_TYPE = FourCC("BPNT"),
	B_RECT_TYPE = FourCC("RECT"),
	B_MIME_TYPE = FourCC("MIME"),
	B_RAW_TYPE = FourCC("RAWT"),
	B_MESSAGE_TYPE = FourCC("MSGG"),
};
