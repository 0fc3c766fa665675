/*
 * Keeps the one installed display in an atomic pointer, so that a thread can post while another
 * installs or clears it.
 */
#include "Display.h"

#include "DisplayInput.h"

#include <atomic>

namespace display {

namespace {

constinit std::atomic<Display*> gInstalled{nullptr};

}

void Install(Display* display)
{
	gInstalled.store(display);
}

Display* Installed()
{
	return gInstalled.load();
}

void Post(Command command)
{
	if (Display* display = gInstalled.load())
		display->Post(std::move(command));
}

InputSink::~InputSink() = default;

}
