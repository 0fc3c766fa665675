// Inside the test input: every question the test input puts to the screen, asked
// on the main thread (OnMain) and answered to the test thread. A window or view
// that is gone gets the `gone` answer without its question being asked.
// This header includes Qt; only the display's test input includes it.
#pragma once

#include <QWidget>

#include <type_traits>

#include <TestFace.h>

#include "TestInput.h"

namespace display::testing {

template<class Fn>
std::invoke_result_t<Fn&> Ask(Fn ask)
{
	std::invoke_result_t<Fn&> answer{};
	OnMain([&] { answer = ask(); });
	return answer;
}

// ask(QWidget& window).
template<class T, class Fn>
T AskWindow(uint32 window, T gone, Fn ask)
{
	return Ask([&]() -> T {
		QWidget* widget = TestWindowWidget(window);
		return widget != nullptr ? ask(*widget) : gone;
	});
}

// ask(QWidget& widget, TestFace& face), for a view whose widget offers the face.
template<class T, class Fn>
T AskView(uint32 view, T gone, Fn ask)
{
	return Ask([&]() -> T {
		QWidget* widget = TestViewWidget(view);
		TestFace* face = TestFaceOf(view);
		return widget != nullptr && face != nullptr ? ask(*widget, *face) : gone;
	});
}

}	// namespace display::testing
