// Owners for what GLib (and the libraries on it) hand over to the caller, one per
// kind of object: GPtr for a GObject, GText for text and blocks, and Owned<T, Free>
// for any other type with its own free function. The mail kit holds every such
// object in one of these from the moment it has it; nothing is freed by hand.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

template<auto Free>
struct FreeWith {
	template<typename T>
	void operator()(T* object) const { Free(object); }
};

template<typename T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

template<typename T>
using GPtr = Owned<T, g_object_unref>;

using GText = Owned<char, g_free>;
using GBytesText = Owned<guchar, g_free>;
using GErrorPtr = Owned<GError, g_error_free>;
using GKeyFilePtr = Owned<GKeyFile, g_key_file_free>;
using GUriPtr = Owned<GUri, g_uri_unref>;
using GChecksumPtr = Owned<GChecksum, g_checksum_free>;
using GDateTimePtr = Owned<GDateTime, g_date_time_unref>;
using GStrvPtr = Owned<char*, g_strfreev>;
using GDirPtr = Owned<GDir, g_dir_close>;
