/*
 * Numbers drops as they are made, and holds early arrivals in a map until every number before
 * theirs has been posted.
 */
#include "DropOrder.h"

#include "WidgetRegistry.h"

namespace display {

DropOrder& DropOrder::Get()
{
	static DropOrder order;
	return order;
}

uint64 DropOrder::Take()
{
	return fNextPlace++;
}

void DropOrder::Arrived(uint64 place, uint32 window, Dropped dropped)
{
	fArrived.emplace(place, std::make_pair(window, std::move(dropped)));
	WidgetRegistry& registry = WidgetRegistry::Get();
	for (auto next = fArrived.find(fNextDelivery); next != fArrived.end();
			next = fArrived.find(fNextDelivery)) {
		registry.PostToWindow(next->second.first, std::move(next->second.second));
		fArrived.erase(next);
		fNextDelivery++;
	}
}

void DropOrder::Clear()
{
	fArrived.clear();
	// Skips the places already handed out; otherwise later drops would wait for forgotten ones.
	fNextDelivery = fNextPlace;
}

}
