// Inside the display: how a widget says which view commands it takes. A widget
// that derives from Takes<C> is handed each command of type C sent to its view
// (commands that name their `view` and that no Apply function of their own
// handles; see ApplyCommand.cpp).
// This header is Qt-free; only files of display/ include it.
#pragma once

namespace display {

template<class C>
class Takes {
public:
	virtual void Apply(const C& command) = 0;

protected:
	~Takes() = default;
};

}
