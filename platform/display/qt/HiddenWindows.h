// Inside the display, main thread only: windows that have not been on screen yet
// wait to be built. The commands that build and change a window that has never
// been shown are kept, in order, and applied when it is first shown, or before
// any command that may look at the screen (a test's, an alert). A kept window
// that is destroyed before any of that is dropped unbuilt. The kits and the
// program see no difference: only when the widgets come into being changes, so
// the first window gets on screen without paying for the hidden ones, and a
// window that is never shown costs no widgets at all.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "WidgetRegistry.h"

namespace display {

class HiddenWindows {
public:
	// Applies the command now, or keeps it for later.
	void Apply(WidgetRegistry& registry, Command command);

private:
	struct Place {
		enum class What { ApplyNow, Keep, Drop, BuildWindowFirst, BuildAllFirst } what;
		uint32 window;
	};
	Place PlaceOf(const Command& command) const;
	std::vector<Command> Take(uint32 window);
	void Release(WidgetRegistry& registry, uint32 window);
	void ReleaseAll(WidgetRegistry& registry);

	std::map<uint32, std::vector<Command>> fKept;	// by window id: created first, built first
	std::unordered_map<uint32, uint32> fViewWindow;	// the kept views' windows
};

}
