// Kit-internal: how windows and the other kits meet the application object.
// Windows register so that the application can quit them on their own threads,
// join those threads and delete the windows, in that order. Other kits register
// what must happen the moment the application starts to quit (answering pending
// alerts, cancelling a mail transfer), and ask whether it is quitting.
#pragma once

#include <functional>

#include <SupportDefs.h>

class BLooper;

namespace BPrivate {

void AddWindow(BLooper* window);
void RemoveWindow(BLooper* window);

// Runs `hook` once, on the application thread, when quitting starts (at once,
// returning 0, if it has started already). Returns an id for
// RemoveApplicationQuitHook, which drops a hook that is no longer needed.
int64 OnApplicationQuit(std::function<void()> hook);
void RemoveApplicationQuitHook(int64 id);
// The hooks waiting for the quit (for tests).
int32 CountApplicationQuitHooks();

// True on the application thread, the one that runs the display.
bool IsApplicationThread();

// The looper whose own thread is calling, or null (the main thread, a kernel
// thread).
BLooper* LooperOfCallingThread();

// A private code: a window's thread has ended (posted to the application).
constexpr uint32 kLooperEnded = FourCC("_LEN");

}
