// Inside the display: what assistive technology (a screen reader, voice control)
// is told about our widgets where Qt's own interface for their class would say
// something else. Qt makes a widget's accessible interface as soon as it is asked
// for one, even while the widget is still being built, so the interface asks the
// widget each time instead of being chosen by the widget's type. A control whose
// interface is a class of its own keeps it beside its widget (the radio button's
// in CheckBoxWidget.h).
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

#include <utility>

class QObject;
class QWidget;

namespace display {

using AccessibleRelations = QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>;

// A widget of ours that describes itself: its role (given the one Qt would report)
// and, where it has them, its own texts, states and relations to other widgets.
class AccessibleSelf {
public:
	virtual QAccessible::Role AccessibleRole(QAccessible::Role qtRole) const { return qtRole; }
	// A null string: what Qt says.
	virtual QString AccessibleText(QAccessible::Text) const { return QString(); }
	virtual void AddAccessibleState(QAccessible::State&) const {}
	// Adds the relations of the kinds in `match` that Qt does not know of.
	virtual void AddAccessibleRelations(QAccessible::Relation, AccessibleRelations&) const {}

protected:
	~AccessibleSelf() = default;
};

// Adds the widget's interface, in this relation, when it has one.
void AddAccessibleRelation(AccessibleRelations& relations, QWidget* widget,
	QAccessible::Relation relation);

// Start-up, once the QApplication exists: our interfaces take precedence over Qt's,
// and the events Qt sends about our widgets pass through the display first.
void InstallAccessibility();

// While it lives, the widget's selection changes are not told: a field's selection
// that comes with the focus is said with the focus, and the one it drops as the
// focus leaves is no news ("unselected").
class QuietSelection {
public:
	explicit QuietSelection(const QObject* widget);
	~QuietSelection();
	QuietSelection(const QuietSelection&) = delete;
	QuietSelection& operator=(const QuietSelection&) = delete;

private:
	const QObject* fWas;
};

// Sends a text event a widget of ours makes itself: Qt's own for a text view count
// the cuts of its long lines and are not sent.
void SendOwnTextEvent(QAccessibleEvent& event);

}
