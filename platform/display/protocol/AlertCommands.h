// Display commands of BAlert: show one as a dialog modal for its window, and close
// it. The answer travels back through a shared AlertAnswer, which the window's
// thread waits on; the first answer counts (a button, or -1 when quitting).
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "Display.h"

namespace display {

class AlertAnswer {
public:
	// Any thread; later answers are ignored.
	void Give(int32 index)
	{
		{
			std::lock_guard lock(fMutex);
			if (fGiven)
				return;
			fGiven = true;
			fIndex = index;
		}
		fChanged.notify_all();
	}

	bool IsGiven()
	{
		std::lock_guard lock(fMutex);
		return fGiven;
	}

	int32 Wait()
	{
		std::unique_lock lock(fMutex);
		fChanged.wait(lock, [this] { return fGiven; });
		return fIndex;
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	bool fGiven = false;
	int32 fIndex = -1;
};

enum class AlertIcon : uint32 { None, Info, Warning, Stop };

struct ShowAlert : Command {
	ShowAlert(uint32 alert, uint32 window, std::string title, std::string text,
		std::vector<std::string> buttons, AlertIcon icon, std::shared_ptr<AlertAnswer> answer)
		: alert(alert), window(window), title(std::move(title)), text(std::move(text)),
		  buttons(std::move(buttons)), icon(icon), answer(std::move(answer)) {}
	void Apply(Screen& screen) override;
	uint32 alert;
	uint32 window;	// 0: no window, the alert is not modal
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	AlertIcon icon;
	std::shared_ptr<AlertAnswer> answer;
};

// Closes the alert's dialog if it is still open.
struct CloseAlert : Command {
	explicit CloseAlert(uint32 alert) : alert(alert) {}
	void Apply(Screen& screen) override;
	uint32 alert;
};

}
