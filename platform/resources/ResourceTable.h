// The link between the look-up and the one resource set an executable links: each
// set's generated table defines these two, with C linkage so that two sets linked
// into one program clash at link time instead of one silently winning.
#pragma once

#include <cstddef>

#include "Resources.h"

extern "C" const resource_entry vexomat_resource_table[];
extern "C" const std::size_t vexomat_resource_count;
