// The Qt display: the command FIFO, the wake-up of the main thread and Qt's one
// event loop. It installs itself at start-up; nothing names it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Display.h"

namespace display {

class QtDisplay final : public Display {
public:
	void Post(Command command) override;
	void Wake() override;
	status_t Open(const char* instanceName, const char* appId,
		const std::vector<std::shared_ptr<const PixelBuffer>>& icons) override;
	bool IsOpen() const override;
	void Run(const std::function<bool()>& handleOne) override;
	void Stop() override;
	void Close() override;
	void Watch(int fd, std::function<void()> onReadable) override;
	void Unwatch(int fd) override;
	void ActivateFirstShownWindow(const std::string& activationToken,
		const std::string& startupId) override;
};

}
