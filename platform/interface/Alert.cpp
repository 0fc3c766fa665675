/*
 * Asks a question by posting a command to the display and blocking the calling thread on an answer
 * object shared with the display and a quit hook. Go() registers the hook, posts the alert, waits,
 * then removes the hook and closes the alert. Each way out deletes the object, so it must come
 * from new and not be used after Go().
 */
#include "Alert.h"

#include <atomic>
#include <memory>

#include <AppPrivate.h>
#include <Display.h>
#include <Window.h>

namespace {

std::atomic<uint32> gNextAlertId{1};

display::AlertIcon IconOf(alert_type type)
{
	switch (type) {
		case B_STOP_ALERT:
			return display::AlertIcon::Stop;
		case B_WARNING_ALERT:
			return display::AlertIcon::Warning;
		case B_INFO_ALERT:
		case B_IDEA_ALERT:
			return display::AlertIcon::Info;
		case B_EMPTY_ALERT:
			break;
	}
	return display::AlertIcon::None;
}

}

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width width, alert_type type)
	:
	fTitle(title != nullptr ? title : ""),
	fText(text != nullptr ? text : ""),
	fWidth(width),
	fType(type)
{
	// The first null label ends the list: a button2 after a null button1 is dropped.
	for (const char* label : {button0, button1, button2}) {
		if (label == nullptr)
			break;
		fButtons.emplace_back(label);
	}
	if (fButtons.empty())
		fButtons.emplace_back("OK");
}

int32 BAlert::Go()
{
	if (BPrivate::IsApplicationThread()) {
		// The display runs on this thread: nothing could ever answer.
		delete this;
		return B_NOT_ALLOWED;
	}
	auto answer = std::make_shared<display::AlertAnswer>();
	// Runs at once when the application is quitting already.
	const int64 hook = BPrivate::OnApplicationQuit([answer] { answer->Give(-1); });
	// Checked after the hook is registered, so a quit is either seen here or ends the wait below.
	if (answer->IsGiven()) {
		delete this;
		return -1;
	}
	// Stays 0 when the calling thread's looper is not a window.
	uint32 window = 0;
	if (auto* caller = dynamic_cast<BWindow*>(BPrivate::LooperOfCallingThread()))
		window = caller->DisplayId();
	const uint32 id = gNextAlertId++;
	display::Post(display::ShowAlert{id, window, fTitle, fText, fButtons,
		IconOf(fType), answer});
	const int32 result = answer->Wait();
	BPrivate::RemoveApplicationQuitHook(hook);
	display::Post(display::CloseAlert{id});
	delete this;
	return result;
}
