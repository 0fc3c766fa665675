// Loading the mail service module (MailService.h), and keeping its set-up away from
// the flame engine's random state.
#include "MailService.h"

#include <dlfcn.h>
#include <pthread.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "FailureNotice.h"
#include "MailTransport.h"

namespace {

// GMime's set-up seeds the C library's rand with the time, and rand's sequence
// belongs to the flame engine, which may be composing on another thread while the
// module loads. While the loading thread is named here, its srand calls are
// ignored; every other call of srand passes through (see srand below). A plain
// atomic, not a thread_local: the module's libraries come with TLS of their own.
std::atomic<bool> sLoading{false};
pthread_t sLoadingThread;

bool IsLoadingThread()
{
	return sLoading.load(std::memory_order_acquire)
		&& pthread_equal(sLoadingThread, pthread_self()) != 0;
}

const MailServiceHost kHost = {
	MailCancelled,
	ReportMailFailure,
};

// lib/vexomat/modules/ beside the program's bin/, in the build tree as when installed.
std::string ModulePath(std::string* error)
{
	char self[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
	if (length <= 0) {
		*error = "cannot find the program's own path";
		return {};
	}
	std::string path(self, std::size_t(length));
	path.erase(path.rfind('/') + 1);
	return path + "../lib/vexomat/modules/libvexomat-mail-service.so";
}

}	// namespace

const MailService* LoadedMailService(std::string* error)
{
	static std::once_flag once;
	static const MailService* service = nullptr;
	static std::string loadError;
	std::call_once(once, [] {
		const std::string path = ModulePath(&loadError);
		if (path.empty())
			return;
		sLoadingThread = pthread_self();
		sLoading.store(true, std::memory_order_release);
		void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (module == nullptr) {
			sLoading.store(false, std::memory_order_release);
			const char* why = dlerror();
			loadError = why != nullptr ? why : path;
			return;
		}
		using Entry = const MailService* (*)(const MailServiceHost*);
		const auto entry = reinterpret_cast<Entry>(dlsym(module, VEXOMAT_MAIL_SERVICE_ENTRY));
		if (entry != nullptr)
			service = entry(&kHost);
		SetFailureNoticePoster(reinterpret_cast<FailureNoticePoster>(
			dlsym(module, "vexomat_mail_post_notice")));
		sLoading.store(false, std::memory_order_release);
		if (service == nullptr)
			loadError = path + " is not the mail service";
	});
	if (service == nullptr && error != nullptr)
		*error = loadError;
	return service;
}

// The program's srand, which the mail service's libraries also reach (the
// executable exports it). It hands every call to the C library's, except GMime's
// own seeding while the service loads.
extern "C" void srand(unsigned seed) noexcept
{
	if (IsLoadingThread())
		return;
	using Srand = void (*)(unsigned);
	static const auto real = reinterpret_cast<Srand>(dlsym(RTLD_NEXT, "srand"));
	real(seed);
}
