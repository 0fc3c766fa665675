/*
 * Routes each command to the Apply overload for its type, chosen at compile time by visiting the
 * variant. Commands with a view id and no overload of their own fall to the template here, which
 * looks the widget up and asks it at run time whether it takes that command. A missing widget is
 * passed over in silence, a widget of the wrong kind is reported.
 */
#include "ApplyCommand.h"

#include <cxxabi.h>

#include <cassert>
#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <variant>

#include "AlertDialog.h"
#include "BoxWidget.h"
#include "ButtonWidget.h"
#include "CheckBoxWidget.h"
#include "MenuFieldWidget.h"
#include "ScrollViewWidget.h"
#include "StringViewWidget.h"
#include "Takes.h"
#include "TextControlWidget.h"
#include "TextViewWidget.h"
#include "ViewCommands.h"
#include "ViewWidget.h"
#include "WidgetRegistry.h"
#include "WindowCommands.h"

namespace display {

namespace {

// A type's name as written in the code, without the display's own namespaces.
std::string NameOf(const std::type_info& type)
{
	int status = 0;
	const std::unique_ptr<char, decltype(&std::free)> demangled(
		abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
	std::string name = status == 0 && demangled != nullptr ? demangled.get() : type.name();
	// The prefixes go in this order and only from the front: "display::(anonymous namespace)::X"
	// becomes "X", while names inside template arguments keep theirs.
	for (const std::string prefix : {"display::", "(anonymous namespace)::"}) {
		if (name.compare(0, prefix.size(), prefix) == 0)
			name.erase(0, prefix.size());
	}
	return name;
}

// A view's command that its widget lacks the Takes<C> for: a display that is
// missing a piece, never something the program did.
void ReportUntaken(const std::type_info& command, uint32 view, const QWidget& widget)
{
	std::fprintf(stderr, "display: %s for view %u (\"%s\") reached a %s, which does not take it\n",
		NameOf(command).c_str(), unsigned(view), widget.objectName().toUtf8().constData(),
		NameOf(typeid(widget)).c_str());
	assert(false && "a view's command reached a widget that does not take it");
}

// A non-template Apply for the same command type is preferred over this one, so a command can be
// given special handling just by declaring an overload.
template<class C>
	requires requires(const C& command) { { command.view } -> std::convertible_to<uint32>; }
void Apply(WidgetRegistry& registry, const C& command)
{
	QWidget* widget = registry.Widget(command.view);
	if (widget == nullptr)
		return;
	if (auto* taker = dynamic_cast<Takes<C>*>(widget))
		taker->Apply(command);
	else
		ReportUntaken(typeid(C), command.view, *widget);
}

void Apply(WidgetRegistry&, const RunOnDisplay& command)
{
	command.function();
}

}

void ApplyCommand(WidgetRegistry& registry, const Command& command)
{
	std::visit([&registry](const auto& one) { Apply(registry, one); }, command);
}

}
