// Kernel threads: spawn_thread, resume_thread, suspend_thread, kill_thread, snooze.
// The program relies on a spawned thread starting suspended, on suspend_thread
// keeping the thread where it stands until resume_thread, and on kill_thread ending
// it for good. Threads here are cooperative: a thread is paused or ended only at
// its pause points, which are snooze() and every message it posts to a looper
// (the post runs inside the thread's control block, so once suspend_thread or
// kill_thread has returned, the thread posts nothing more). A thread is never
// ended while it holds a lock (a BLocker or a looper's lock): a killed thread that
// holds one goes on to its first pause point without locks. After kill_thread
// returns, the thread has ended and been joined (or, killing itself, ends at once
// or at that pause point, and is cleaned up).
#pragma once

#include <SupportDefs.h>

using thread_id = int32;
using thread_func = int32 (*)(void* data);

enum : int32 {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
};

// Creates a suspended thread that will run entry(data); returns its id (> 0) or a
// negative error (B_NO_MORE_THREADS, B_BAD_VALUE for a null entry). Until it is
// first let run it holds no system thread.
thread_id spawn_thread(thread_func entry, const char* name, int32 priority, void* data);
// Lets a suspended thread run; the first call starts it. B_BAD_THREAD_ID when the
// thread does not exist or has ended; B_NO_MORE_THREADS when no system thread
// could be had for its first run (it then never runs).
status_t resume_thread(thread_id thread);
// The thread stops at its next pause point and stays there until resumed.
status_t suspend_thread(thread_id thread);
// Ends the thread at its next pause point without locks (at once when it is
// paused or has never run) and waits until it is gone. Called by the thread on
// itself, it ends there.
status_t kill_thread(thread_id thread);
// Waits for the thread to end (resuming it first if it has never run) and gives
// its entry's return value.
status_t wait_for_thread(thread_id thread, status_t* exitValue);
// The calling thread's own id, or 0 for a thread that spawn_thread did not make.
thread_id find_thread(const char* name);
// Sleeps the calling thread; a pause point for kernel threads.
status_t snooze(bigtime_t microseconds);
bigtime_t system_time();

// For tests: while set, spawn_thread fails with B_NO_MORE_THREADS.
void set_spawn_thread_failure_for_testing(bool fail);
