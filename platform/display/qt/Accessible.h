// Inside the display: what assistive technology (a screen reader, voice control)
// is told about our widgets where Qt's own interface for their class would say
// something else. Qt makes a widget's accessible interface as soon as it is asked
// for one, even while the widget is still being built, so the interface asks the
// widget each time instead of being chosen by the widget's type.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QAccessible>
#include <QString>

namespace display {

// A widget of ours that describes itself: its role (given the one Qt would report)
// and, where it has them, its own texts and states.
class AccessibleSelf {
public:
	virtual QAccessible::Role AccessibleRole(QAccessible::Role qtRole) const { return qtRole; }
	// A null string: what Qt says.
	virtual QString AccessibleText(QAccessible::Text) const { return QString(); }
	virtual void AddAccessibleState(QAccessible::State&) const {}

protected:
	~AccessibleSelf() = default;
};

// Start-up, once the QApplication exists: our interfaces take precedence over Qt's.
void InstallAccessibility();

}
