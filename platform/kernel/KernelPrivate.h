// Kit-internal: what the application kit needs of kernel threads.
// A post from a kernel thread is one of that thread's pause points: it waits
// while the thread is suspended, ends the thread once it has been killed, and
// otherwise runs inside the thread's control block, so that after suspend_thread
// or kill_thread has returned the thread posts nothing more.
#pragma once

#include <functional>

#include <SupportDefs.h>

namespace BPrivate {

// On a kernel thread: the pause point around `post`; elsewhere it runs `post`.
status_t RunAsPausePoint(const std::function<status_t()>& post);

}
