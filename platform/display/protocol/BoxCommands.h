// Display commands of BBox: create one, change its label or its border.
#pragma once

#include "Display.h"

namespace display {

enum class Border : uint32 { Plain, Fancy, None };

struct CreateBox : CreateView {
	// The label is taken by value and moved in, so the queued command owns its text whatever the
	// caller does next.
	CreateBox(ViewSpec desc, std::string label, Border border)
		: CreateView(std::move(desc)), label(std::move(label)), border(border) {}
	void Apply(Screen& screen) override;
	std::string label;
	Border border;
};

// Names the view by id, not by pointer, so a queued command holds no widget that may be gone when
// it is applied.
struct SetBoxLabel : Command {
	SetBoxLabel(uint32 view, std::string label) : view(view), label(std::move(label)) {}
	void Apply(Screen& screen) override;
	uint32 view;
	std::string label;
};

struct SetBoxBorder : Command {
	SetBoxBorder(uint32 view, Border border) : view(view), border(border) {}
	void Apply(Screen& screen) override;
	uint32 view;
	Border border;
};

}
