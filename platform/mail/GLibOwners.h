// Owners for what GLib hands over to the caller: text and blocks to g_free, and
// errors to g_error_free. Used by the mail account's code, which reads and writes
// through GLib.
#pragma once

#include <glib.h>

#include <memory>

struct GFree {
	void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFree>;

struct GErrorFree {
	void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
