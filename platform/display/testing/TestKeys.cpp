/*
 * Maps the test input's own key names and modifier bits to Qt's, keeping no state between calls.
 */
#include "TestKeys.h"

namespace display::testing {

Qt::Key QtKey(Key key)
{
	switch (key) {
		case Key::Enter: return Qt::Key_Return;
		case Key::Escape: return Qt::Key_Escape;
		case Key::Tab: return Qt::Key_Tab;
		case Key::Backtab: return Qt::Key_Backtab;
		case Key::Space: return Qt::Key_Space;
		case Key::Backspace: return Qt::Key_Backspace;
		case Key::Delete: return Qt::Key_Delete;
		case Key::Left: return Qt::Key_Left;
		case Key::Right: return Qt::Key_Right;
		case Key::Up: return Qt::Key_Up;
		case Key::Down: return Qt::Key_Down;
		case Key::Home: return Qt::Key_Home;
		case Key::End: return Qt::Key_End;
		case Key::A: return Qt::Key_A;
		case Key::C: return Qt::Key_C;
		case Key::Q: return Qt::Key_Q;
		case Key::V: return Qt::Key_V;
		case Key::W: return Qt::Key_W;
		case Key::X: return Qt::Key_X;
		case Key::Z: return Qt::Key_Z;
	}
	// Reached only by a value outside the enumeration, such as a cast integer, since each
	// enumerator returns above.
	return Qt::Key_unknown;
}

Qt::KeyboardModifiers QtModifiers(uint32 modifiers)
{
	Qt::KeyboardModifiers result;
	// Each bit is tested by itself, so kControl | kShift (3) yields both Qt flags, 0 yields none,
	// and other bits are ignored.
	if (modifiers & kControl)
		result |= Qt::ControlModifier;
	if (modifiers & kShift)
		result |= Qt::ShiftModifier;
	return result;
}

}	// namespace display::testing
