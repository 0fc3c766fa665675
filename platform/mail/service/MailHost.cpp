#include "MailHost.h"

#include <map>
#include <mutex>
#include <thread>

namespace {

const MailServiceHost* sHost = nullptr;

// A map under a lock, not a thread_local: TLS of a module loaded with dlopen is
// allocated lazily by the dynamic loader, out of sight of the thread sanitizer.
std::mutex sCaptureLock;
std::map<std::thread::id, std::string*> sCaptures;

std::string* CaptureOfThisThread()
{
	const std::lock_guard<std::mutex> hold(sCaptureLock);
	const auto found = sCaptures.find(std::this_thread::get_id());
	return found != sCaptures.end() ? found->second : nullptr;
}

}	// namespace

void SetMailHost(const MailServiceHost* host)
{
	sHost = host;
}

bool SendCancelled()
{
	return sHost->cancelled();
}

void ReportSendFailure(const std::string& what)
{
	if (std::string* capture = CaptureOfThisThread(); capture != nullptr)
		*capture += (capture->empty() ? "" : "; ") + what;
	else
		sHost->report(what);
}

FailureCapture::FailureCapture()
{
	const std::lock_guard<std::mutex> hold(sCaptureLock);
	sCaptures[std::this_thread::get_id()] = &fText;
}

FailureCapture::~FailureCapture()
{
	const std::lock_guard<std::mutex> hold(sCaptureLock);
	sCaptures.erase(std::this_thread::get_id());
}
