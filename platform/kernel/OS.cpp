// Kernel threads on std::thread, paused and ended cooperatively.
// Each thread has a control block: suspended/killed flags under a mutex. The
// thread looks at them only at its pause points (snooze, posts, its start), so it
// is never stopped while it holds a lock; a kill unwinds the thread's stack to its
// start (destructors run, nothing leaks) and the killer joins it. A thread that
// has never run needs no system thread: that is made on its first resume (or
// wait), so a thread that is spawned and never resumed costs nothing.
#include "OS.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <Locker.h>

#include "KernelPrivate.h"

namespace {

// Thrown at a pause point of a killed thread; caught only by the thread's start.
struct ThreadKilled {};

struct ControlBlock {
	thread_id id = 0;
	std::string name;
	thread_func entry = nullptr;
	void* data = nullptr;

	std::mutex mutex;
	std::condition_variable changed;
	bool suspended = true;
	bool killed = false;
	bool started = false;
	bool finished = false;
	status_t exitValue = B_OK;

	std::thread thread;
};

class Registry {
public:
	~Registry()
	{
		// At exit: end what is still there. A thread that is paused, has never run
		// or has finished is joined; one busy elsewhere is left to end by itself.
		std::map<thread_id, std::shared_ptr<ControlBlock>> left;
		{
			std::lock_guard lock(mutex);
			left.swap(threads);
		}
		for (auto& [id, block] : left) {
			bool joinable;
			{
				std::lock_guard lock(block->mutex);
				block->killed = true;
				joinable = block->finished || block->suspended;
			}
			block->changed.notify_all();
			if (!block->thread.joinable())
				continue;
			if (joinable)
				block->thread.join();
			else
				block->thread.detach();
		}
	}

	std::shared_ptr<ControlBlock> Find(thread_id id)
	{
		std::lock_guard lock(mutex);
		auto it = threads.find(id);
		return it == threads.end() ? nullptr : it->second;
	}

	// Whoever takes a block out joins its thread.
	std::shared_ptr<ControlBlock> Take(thread_id id)
	{
		std::lock_guard lock(mutex);
		auto it = threads.find(id);
		if (it == threads.end())
			return nullptr;
		auto block = it->second;
		threads.erase(it);
		return block;
	}

	std::mutex mutex;
	std::map<thread_id, std::shared_ptr<ControlBlock>> threads;
	thread_id nextId = 1;
};

Registry& Threads()
{
	static Registry registry;
	return registry;
}

thread_local ControlBlock* tCurrent = nullptr;
std::atomic<bool> gFailSpawn{false};

// With block.mutex held: waits out a suspension; unwinds when killed, unless the
// thread holds a lock: then it goes on to its next pause point, so that no thread
// is ever ended while it holds a lock.
void PauseLocked(ControlBlock& block, std::unique_lock<std::mutex>& lock)
{
	block.changed.wait(lock, [&] { return block.killed || !block.suspended; });
	if (block.killed && BLocker::CountLocksHeldByCallingThread() == 0)
		throw ThreadKilled{};
}

void ThreadStart(std::shared_ptr<ControlBlock> block)
{
	tCurrent = block.get();
	pthread_setname_np(pthread_self(), block->name.substr(0, 15).c_str());
	status_t result = B_OK;
	try {
		{
			std::unique_lock lock(block->mutex);
			PauseLocked(*block, lock);
		}
		result = block->entry(block->data);
	} catch (const ThreadKilled&) {
		result = B_CANCELED;
	}
	tCurrent = nullptr;
	{
		std::lock_guard lock(block->mutex);
		block->finished = true;
		block->exitValue = result;
	}
	block->changed.notify_all();
}

// With block->mutex held: makes the system thread the first time the thread is
// let run. False when there is none to be had; the thread then never runs.
bool StartLocked(const std::shared_ptr<ControlBlock>& block)
{
	if (block->started)
		return true;
	try {
		block->thread = std::thread(ThreadStart, block);
	} catch (const std::system_error&) {
		block->finished = true;
		block->exitValue = B_NO_MORE_THREADS;
		return false;
	}
	block->started = true;
	return true;
}

void WaitFinished(ControlBlock& block)
{
	std::unique_lock lock(block.mutex);
	block.changed.wait(lock, [&] { return block.finished; });
}

// Joins the thread if this caller took it out of the registry; otherwise whoever
// did joins it, and this caller only waits for the end.
void JoinOrWait(thread_id id, ControlBlock& block)
{
	if (auto taken = Threads().Take(id)) {
		if (taken->thread.joinable())
			taken->thread.join();
	} else {
		WaitFinished(block);
	}
}

}

namespace BPrivate {

status_t RunAsPausePoint(const std::function<status_t()>& post)
{
	ControlBlock* block = tCurrent;
	if (block == nullptr)
		return post();
	std::unique_lock lock(block->mutex);
	PauseLocked(*block, lock);
	return post();
}

}

thread_id spawn_thread(thread_func entry, const char* name, int32, void* data)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (gFailSpawn.load())
		return B_NO_MORE_THREADS;
	auto block = std::make_shared<ControlBlock>();
	block->name = name != nullptr ? name : "";
	block->entry = entry;
	block->data = data;
	Registry& registry = Threads();
	std::lock_guard lock(registry.mutex);
	block->id = registry.nextId++;
	registry.threads.emplace(block->id, block);
	return block->id;
}

status_t resume_thread(thread_id id)
{
	auto block = Threads().Find(id);
	if (block == nullptr)
		return B_BAD_THREAD_ID;
	{
		std::lock_guard lock(block->mutex);
		if (block->finished || block->killed)
			return B_BAD_THREAD_ID;
		block->suspended = false;
		if (!StartLocked(block))
			return B_NO_MORE_THREADS;
	}
	block->changed.notify_all();
	return B_OK;
}

status_t suspend_thread(thread_id id)
{
	auto block = Threads().Find(id);
	if (block == nullptr)
		return B_BAD_THREAD_ID;
	std::unique_lock lock(block->mutex);
	if (block->finished || block->killed)
		return B_BAD_THREAD_ID;
	block->suspended = true;
	if (block.get() == tCurrent)
		PauseLocked(*block, lock);
	return B_OK;
}

status_t kill_thread(thread_id id)
{
	auto block = Threads().Find(id);
	if (block == nullptr)
		return B_BAD_THREAD_ID;
	{
		std::lock_guard lock(block->mutex);
		block->killed = true;
		if (!block->started) {
			block->finished = true;
			block->exitValue = B_CANCELED;
		}
	}
	block->changed.notify_all();
	if (block.get() == tCurrent) {
		// Ending oneself: nobody can join this thread, so it leaves on its own.
		if (auto taken = Threads().Take(id))
			taken->thread.detach();
		if (BLocker::CountLocksHeldByCallingThread() == 0)
			throw ThreadKilled{};
		return B_OK;
	}
	JoinOrWait(id, *block);
	return B_OK;
}

status_t wait_for_thread(thread_id id, status_t* exitValue)
{
	auto block = Threads().Find(id);
	if (block == nullptr || block.get() == tCurrent)
		return B_BAD_THREAD_ID;
	{
		std::lock_guard lock(block->mutex);
		block->suspended = false;
		if (!block->killed)
			StartLocked(block);
	}
	block->changed.notify_all();
	JoinOrWait(id, *block);
	if (exitValue != nullptr) {
		std::lock_guard lock(block->mutex);
		*exitValue = block->exitValue;
	}
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (name == nullptr)
		return tCurrent != nullptr ? tCurrent->id : 0;
	Registry& registry = Threads();
	std::lock_guard lock(registry.mutex);
	for (const auto& [id, block] : registry.threads) {
		if (block->name == name)
			return id;
	}
	return B_NAME_NOT_FOUND;
}

status_t snooze(bigtime_t microseconds)
{
	const auto duration = std::chrono::microseconds(microseconds > 0 ? microseconds : 0);
	ControlBlock* block = tCurrent;
	if (block == nullptr) {
		std::this_thread::sleep_for(duration);
		return B_OK;
	}
	std::unique_lock lock(block->mutex);
	const auto deadline = std::chrono::steady_clock::now() + duration;
	block->changed.wait_until(lock, deadline, [&] {
		return block->killed && BLocker::CountLocksHeldByCallingThread() == 0;
	});
	PauseLocked(*block, lock);
	return B_OK;
}

bigtime_t system_time()
{
	return std::chrono::duration_cast<std::chrono::microseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

void set_spawn_thread_failure_for_testing(bool fail)
{
	gFailSpawn.store(fail);
}
