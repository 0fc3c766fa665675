#include "SeedGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {

// A plain atomic, not a thread_local: the libraries loaded come with TLS of their
// own, and a thread_local here would be set up by them.
std::atomic<bool> sGuarding{false};
pthread_t sGuardedThread;

}	// namespace

SeedGuard::SeedGuard()
{
	sGuardedThread = pthread_self();
	sGuarding.store(true, std::memory_order_release);
}

SeedGuard::~SeedGuard()
{
	sGuarding.store(false, std::memory_order_release);
}

bool SeedGuard::Guards()
{
	return sGuarding.load(std::memory_order_acquire)
		&& pthread_equal(sGuardedThread, pthread_self()) != 0;
}

// The executable's srand, which the libraries it loads reach as well.
extern "C" void srand(unsigned seed) noexcept
{
	if (SeedGuard::Guards())
		return;
	using Srand = void (*)(unsigned);
	static const auto real = reinterpret_cast<Srand>(dlsym(RTLD_NEXT, "srand"));
	real(seed);
}
