// Loading the mail service module (MailService.h), with the engine's rand kept
// from its set-up (SeedGuard.h).
#include "MailService.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <mutex>

#include <SeedGuard.h>

#include "FailureNotice.h"
#include "MailFailureReport.h"

namespace {

// The module keeps the pointer to this table, so it must last as long as the process.
const MailServiceHost kHost = {
	MailCancelled,
	ReportMailFailure,
};

// lib/vexomat/modules/ beside the program's bin/, in the build tree as when installed.
std::string ModulePath(std::string* error)
{
	char self[PATH_MAX];
	// readlink writes no terminating zero, so the string is built from the returned length.
	const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
	if (length <= 0) {
		*error = "cannot find the program's own path";
		return {};
	}
	std::string path(self, std::size_t(length));
	// Keeps the last slash: /opt/bin/vexomat becomes /opt/bin/, and ../lib then leads to /opt/lib.
	path.erase(path.rfind('/') + 1);
	return path + "../lib/vexomat/modules/libvexomat-mail-service.so";
}

}	// namespace

const MailService* LoadedMailService(std::string* error)
{
	static std::once_flag once;
	static const MailService* service = nullptr;
	static std::string loadError;
	// Runs once even when it fails, so a failed load is not tried again and later callers get the
	// same loadError.
	std::call_once(once, [] {
		const std::string path = ModulePath(&loadError);
		if (path.empty())
			return;
		// Must live across both dlopen and entry, as either may run set-up code that seeds rand.
		const SeedGuard guard;
		// The handle is never closed: the table and its functions live in the module.
		void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (module == nullptr) {
			const char* why = dlerror();
			loadError = why != nullptr ? why : path;
			return;
		}
		using Entry = const MailService* (*)(const MailServiceHost*);
		const auto entry = reinterpret_cast<Entry>(dlsym(module, VEXOMAT_MAIL_SERVICE_ENTRY));
		if (entry != nullptr)
			service = entry(&kHost);
		if (service == nullptr) {
			loadError = path + " is not the mail service";
			return;
		}
		SetFailureNoticePoster(service->postNotice);
	});
	if (service == nullptr && error != nullptr)
		*error = loadError;
	return service;
}
