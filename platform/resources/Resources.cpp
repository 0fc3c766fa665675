/*
 * Answers look-ups by walking the linked table from its start, so the first entry that matches
 * both type and id wins and a miss costs a full pass.
 */
#include "Resources.h"

#include "ResourceTable.h"

std::span<const resource_entry> app_resources()
{
	return {vexomat_resource_table, vexomat_resource_count};
}

const void* find_resource(type_code type, int32 id, std::size_t* size, const char** name)
{
	for (const resource_entry& entry : app_resources()) {
		if (entry.type == type && entry.id == id) {
			if (size != nullptr)
				*size = entry.Size();
			if (name != nullptr)
				*name = entry.name;
			return entry.begin;
		}
	}
	if (size != nullptr)
		*size = 0;
	if (name != nullptr)
		*name = nullptr;
	return nullptr;
}
