// What the composer's test programs share: reading the window under its lock,
// finding and pressing Send, and waiting for its alerts.
#pragma once

#include <gtest/gtest.h>

#include <AlertTestInput.h>
#include <Button.h>

#include "AppTest.h"

namespace apptest {

inline uint32 ComposerId()
{
	return Composer()->DisplayId();
}

// Reads composer state under its lock.
template <typename F>
auto Locked(F read)
{
	MyTWindow* window = Composer();
	EXPECT_TRUE(window->Lock());
	auto value = read(window);
	window->Unlock();
	return value;
}

inline uint32 SendButton()
{
	return Locked([](MyTWindow* w) {
		BView* back = w->FindView("BackGround");
		for (int32 i = 0; i < back->CountChildren(); i++) {
			if (dynamic_cast<BButton*>(back->ChildAt(i)) != nullptr)
				return back->ChildAt(i)->DisplayId();
		}
		return uint32(0);
	});
}

inline void PressSend()
{
	ASSERT_TRUE(Click(SendButton()));
}

inline bool WaitForAlert()
{
	return EventuallyOnDisplay([] { return HasAlert(ComposerId()); }, "the composer's alert");
}

inline bool WaitForNoAlert()
{
	return EventuallyOnDisplay([] { return !HasAlert(ComposerId()); },
		"the composer's alert to close");
}

}	// namespace apptest
