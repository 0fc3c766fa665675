/*
 * Keeps one handle for the whole process behind a mutex; readers get a copy, unaffected by later
 * changes.
 */
#include "ParentWindow.h"

#include <mutex>

namespace {

std::mutex sLock;
std::string sHandle;

}	// namespace

std::string ParentWindowHandle()
{
	const std::lock_guard<std::mutex> hold(sLock);
	return sHandle;
}

void SetParentWindowHandle(std::string handle)
{
	const std::lock_guard<std::mutex> hold(sLock);
	sHandle = std::move(handle);
}
