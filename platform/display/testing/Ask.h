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

// A widget of ours without the face would answer every question as if it were
// gone: the test stops instead.
[[noreturn]] void NoTestFace(uint32 view);

// ask(QWidget& widget, TestFace& face).
template<class T, class Fn>
T AskView(uint32 view, T gone, Fn ask)
{
	return Ask([&]() -> T {
		QWidget* widget = TestViewWidget(view);
		if (widget == nullptr)
			return gone;
		TestFace* face = TestFaceOf(view);
		if (face == nullptr)
			NoTestFace(view);
		return ask(*widget, *face);
	});
}

}	// namespace display::testing
