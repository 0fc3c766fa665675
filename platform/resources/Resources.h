// The executable's own resources: icons, file type, signature, banner images,
// version records and launch flags, embedded at link time and looked up by type code
// and id. The program relies on a look-up that never reads a file, never fails for
// a resource that was built in, and answers "not there" (null) for any other.
//
// The table is supplied by exactly one resource set linked into the executable
// (the CMake targets vexomat_resources or vexomat_resources_no_rawt3, made by
// vexomat_add_resources()); the data lives in the read-only segment for the life of
// the process and is never freed or written through.
#pragma once

#include <cstddef>
#include <span>

#include <SupportDefs.h>

// One embedded resource. `name` is the resource's name ("BEOS:APP_SIG"), or null
// for a resource that has none; the bytes are [begin, end).
struct resource_entry {
	type_code type;
	int32 id;
	const char* name;
	const unsigned char* begin;
	const unsigned char* end;

	std::size_t Size() const { return std::size_t(end - begin); }
};

// The resource of `type` and `id`, or null when the executable has none. When found,
// *size (if given) receives its length in bytes and *name (if given) its name, or
// null when it has none; when not found they receive 0 and null.
const void* find_resource(type_code type, int32 id, std::size_t* size = nullptr,
	const char** name = nullptr);

// Every resource of the executable, in the order they were listed.
std::span<const resource_entry> app_resources();
