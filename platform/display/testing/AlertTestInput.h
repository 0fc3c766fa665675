// Test input for alerts: reads the alert a window has open and presses its buttons
// and keys the way a user would. For the in-process GUI tests only, like
// TestInput.h; every call is made from a test thread.
#pragma once

#include <string>
#include <vector>

#include <TestInput.h>

namespace display::testing {

// True while the window has an alert open; window 0 stands for an alert that
// belongs to no window. The other calls take the window the same way.
bool HasAlert(uint32 window);
std::string AlertText(uint32 window);
// Labels, button 0 first.
std::vector<std::string> AlertButtons(uint32 window);
// The index of the button with the keyboard focus, -1 when none has it.
int AlertFocusedButton(uint32 window);
// Clicks button `index` of the window's alert. False when there is no such button.
bool ClickAlertButton(uint32 window, int index);
// Presses a key in the alert (Enter, Escape, Tab, Backtab, Space). False when the
// window has no alert open.
bool PressAlertKey(uint32 window, Key key, uint32 modifiers = kNoModifiers);

}	// namespace display::testing
