/*
 * Sorts each display command by whether its window is still kept. CreateWindow opens a queue in
 * fKept, and PlaceOf() then decides whether a later command joins a queue, discards one, or is
 * applied, perhaps after one or all queues have been replayed. fViewWindow leads from a view to
 * its window for commands that name just the view; Take() clears a window out of both tables
 * together.
 */
#include "HiddenWindows.h"

#include <concepts>
#include <utility>

#include "ApplyCommand.h"

namespace display {

namespace {

template<class C>
concept NamesWindow = requires(const C& command) {
	{ command.window } -> std::convertible_to<uint32>;
};
template<class C>
concept NamesView = requires(const C& command) {
	{ command.view } -> std::convertible_to<uint32>;
};
template<class C>
concept CreatesView = requires(const C& command) {
	{ command.desc.window } -> std::convertible_to<uint32>;
	{ command.desc.id } -> std::convertible_to<uint32>;
};

}

void HiddenWindows::Apply(WidgetRegistry& registry, Command command)
{
	if (auto* create = std::get_if<CreateWindow>(&command); create != nullptr) {
		fKept[create->desc.id].push_back(std::move(command));
		return;
	}
	// With nothing kept, no command has anything to wait for.
	if (fKept.empty()) {
		ApplyCommand(registry, command);
		return;
	}
	const Place place = PlaceOf(command);
	switch (place.what) {
		case Place::What::Keep:
			// Recorded before the command is moved away, so that later commands naming this view
			// find the same queue.
			std::visit([&](const auto& one) {
				if constexpr (CreatesView<std::decay_t<decltype(one)>>)
					fViewWindow[one.desc.id] = place.window;
			}, static_cast<const CommandVariant&>(command));
			fKept[place.window].push_back(std::move(command));
			return;
		case Place::What::Drop:
			// Never built: nothing on screen to take down.
			Take(place.window);
			return;
		case Place::What::BuildWindowFirst:
			// The show command itself is applied after the queue, below.
			Release(registry, place.window);
			break;
		case Place::What::BuildAllFirst:
			ReleaseAll(registry);
			break;
		case Place::What::ApplyNow:
			break;
	}
	ApplyCommand(registry, command);
}

HiddenWindows::Place HiddenWindows::PlaceOf(const Command& command) const
{
	using What = Place::What;
	// Showing a kept window, or an alert over one, builds it first; destroying one
	// drops it.
	if (const auto* show = std::get_if<ShowWindow>(&command)) {
		if (fKept.count(show->window) == 0)
			return {What::ApplyNow, 0};
		return {show->show ? What::BuildWindowFirst : What::Keep, show->window};
	}
	if (const auto* destroy = std::get_if<DestroyWindow>(&command))
		return {fKept.count(destroy->window) != 0 ? What::Drop : What::ApplyNow, destroy->window};
	if (std::holds_alternative<ShowAlert>(command) || std::holds_alternative<CloseAlert>(command)
		|| std::holds_alternative<RunOnDisplay>(command))
		return {What::BuildAllFirst, 0};

	Place place{What::ApplyNow, 0};
	std::visit([&](const auto& one) {
		using C = std::decay_t<decltype(one)>;
		// Tested first: a new view is not in fViewWindow yet, so it is placed by the window in its
		// description.
		if constexpr (CreatesView<C>) {
			if (fKept.count(one.desc.window) != 0)
				place = {What::Keep, one.desc.window};
		} else if constexpr (NamesWindow<C>) {
			if (fKept.count(one.window) != 0)
				place = {What::Keep, one.window};
		} else if constexpr (NamesView<C>) {
			// A view not found here has no kept window, and its command goes straight through.
			if (const auto it = fViewWindow.find(one.view); it != fViewWindow.end())
				place = {What::Keep, it->second};
		} else {
			// A command that names no window may look at anything on screen.
			place = {What::BuildAllFirst, 0};
		}
	}, static_cast<const CommandVariant&>(command));
	return place;
}

std::vector<Command> HiddenWindows::Take(uint32 window)
{
	auto it = fKept.find(window);
	if (it == fKept.end())
		return {};
	// Moved out and erased before any replay, so the window no longer counts as kept while its
	// commands are applied.
	std::vector<Command> kept = std::move(it->second);
	fKept.erase(it);
	for (auto view = fViewWindow.begin(); view != fViewWindow.end();) {
		if (view->second == window)
			view = fViewWindow.erase(view);
		else
			++view;
	}
	return kept;
}

void HiddenWindows::Release(WidgetRegistry& registry, uint32 window)
{
	for (const Command& command : Take(window))
		ApplyCommand(registry, command);
}

void HiddenWindows::ReleaseAll(WidgetRegistry& registry)
{
	// Each round erases the entry it releases, so the first one is looked up anew.
	while (!fKept.empty())
		Release(registry, fKept.begin()->first);
}

}
