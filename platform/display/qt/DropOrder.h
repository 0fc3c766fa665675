// Inside the display, main thread only: other programs' drops reach their windows
// in the order they were made, however long the data of each takes to arrive. A
// drop whose data comes early waits for those made before it.
#pragma once

#include <SupportDefs.h>

#include <map>
#include <utility>

#include "DisplayInput.h"

namespace display {

class DropOrder {
public:
	static DropOrder& Get();

	// The place of a drop just made, in the order of all of them.
	uint64 Take();
	// The message of the drop at `place`, posted to `window` once every drop
	// made before it has been posted, and then those that waited for it.
	void Arrived(uint64 place, uint32 window, Dropped dropped);
	// Forgets every drop not yet posted; their messages never are.
	void Clear();

private:
	uint64 fNextPlace = 0;
	uint64 fNextDelivery = 0;
	std::map<uint64, std::pair<uint32, Dropped>> fArrived;
};

}
