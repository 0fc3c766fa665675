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

// Sticky from the moment the application agreed to quit.
bool IsApplicationQuitting();
// Runs once, on the application thread, when quitting starts (at once if it has
// started already).
void OnApplicationQuit(std::function<void()> hook);

// The looper whose own thread is calling, or null (the main thread, a kernel
// thread).
BLooper* LooperOfCallingThread();

// A private code: a window's thread has ended (posted to the application).
constexpr uint32 kLooperEnded = FourCC("_LEN");

}
