/*
 * Turns typed input from the display into messages and posts them to a window's looper port, so
 * that input is handled on the window's thread. Sink::Post() picks the ToMessage() overload for
 * the kind of input. Messages with kViewField are routed to that view by
 * BWindow::DispatchMessage(); those without it concern the window as a whole.
 */
#include "WindowInput.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <LooperPort.h>
#include <Message.h>

namespace BPrivate {

namespace {

BMessage ToMessage(display::CloseRequested&)
{
	return BMessage(B_QUIT_REQUESTED);
}

BMessage ToMessage(display::WindowResized& input)
{
	BMessage message(B_WINDOW_RESIZED);
	message.AddFloat("width", input.width);
	message.AddFloat("height", input.height);
	return message;
}

BMessage ToMessage(display::WindowMoved& input)
{
	BMessage message(B_WINDOW_MOVED);
	message.AddFloat("x", input.x);
	message.AddFloat("y", input.y);
	return message;
}

BMessage ToMessage(display::WindowActivated& input)
{
	BMessage message(B_WINDOW_ACTIVATED);
	message.AddBool("active", input.active);
	return message;
}

BMessage ToMessage(display::WindowMinimized& input)
{
	BMessage message(B_MINIMIZE);
	message.AddBool("minimize", input.minimized);
	return message;
}

BMessage ToMessage(display::KeyShortcut& input)
{
	BMessage message(kKeyShortcut);
	message.AddInt32("key", int32(input.key));
	// ShortcutPressed() compares this mask for equality, so just these two keys are put in:
	// command without shift gives exactly B_COMMAND_KEY.
	message.AddInt32("modifiers", int32((input.command ? uint32(B_COMMAND_KEY) : 0u)
		| (input.shift ? uint32(B_SHIFT_KEY) : 0u)));
	return message;
}

// One field per offered type, named by the MIME type, of type B_MIME_TYPE.
BMessage ToMessage(display::Dropped& input)
{
	BMessage message(B_SIMPLE_DATA);
	for (const auto& [type, bytes] : input.data)
		message.AddData(type.c_str(), B_MIME_TYPE, bytes.data(), ssize_t(bytes.size()));
	message.AddFloat("x", input.x);
	message.AddFloat("y", input.y);
	return message;
}

BMessage ToMessage(display::ControlChanged& input)
{
	BMessage message(kControlChanged);
	// The id is stored as a signed number and cast back to uint32 on dispatch, which restores the
	// same bits.
	message.AddInt32(kViewField, int32(input.view));
	// Without a value the message carries neither value nor generation, so a receiver must check
	// that the fields exist.
	if (input.value.has_value()) {
		message.AddInt32(kControlValueField, *input.value);
		message.AddInt32(kControlGenerationField, int32(input.generation));
	}
	return message;
}

BMessage ToMessage(display::TextControlEdited& input)
{
	BMessage message(kTextControlEdited);
	message.AddInt32(kViewField, int32(input.view));
	message.AddInt32("generation", int32(input.generation));
	message.AddString("text", input.text.c_str());
	return message;
}

BMessage ToMessage(display::TextViewEdited& input)
{
	BMessage message(kTextViewEdited);
	message.AddInt32(kViewField, int32(input.view));
	message.AddInt32("generation", int32(input.generation));
	message.AddInt32("at", input.at);
	message.AddInt32("removed", input.removed);
	// Added as data with an explicit size, so the length does not depend on a terminating zero.
	message.AddData("text", B_STRING_TYPE, input.text.data(), ssize_t(input.text.size()));
	return message;
}

BMessage ToMessage(display::MenuItemChosen& input)
{
	BMessage message(kMenuItemChosen);
	message.AddInt32(kViewField, int32(input.view));
	message.AddInt32("index", input.index);
	return message;
}

class Sink final : public display::InputSink {
public:
	explicit Sink(std::shared_ptr<LooperPort> port) : fPort(std::move(port)) {}

	void Post(display::Input input) override
	{
		// The generic lambda is compiled for every alternative of the variant: a new kind of input
		// needs its own ToMessage() overload before this builds.
		fPort->Post(std::visit([](auto& value) { return ToMessage(value); }, input));
	}

private:
	// Shared ownership keeps the port alive for as long as the display holds the sink, even if the
	// window is gone.
	const std::shared_ptr<LooperPort> fPort;
};

}

std::shared_ptr<display::InputSink> WindowInput(std::shared_ptr<LooperPort> port)
{
	return std::make_shared<Sink>(std::move(port));
}

}
