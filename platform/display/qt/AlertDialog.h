// Inside the display, main thread only: a BAlert on screen, a dialog modal for its
// window only (never a nested event loop), its icon and text above a row of
// buttons, button 0 leftmost. An alert with an empty title has none at all, not
// the application's name. The rightmost button is the default one and has the
// focus first; Tab and Shift+Tab move between the buttons, and the default look
// with the focus; Enter and Space press the focused one, Escape the rightmost
// (the one that cancels). A press answers the waiting window thread and closes the
// dialog. To assistive technology it is an alert named by its text and modal, as
// a message box of Qt's is announced.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QDialog>
#include <QIcon>

#include <memory>
#include <vector>

#include "Accessible.h"
#include "Display.h"

class QPushButton;

namespace display {

class WidgetRegistry;

class AlertDialog : public QDialog, public AccessibleSelf {
public:
	AlertDialog(const ShowAlert& alert, QWidget* parent);

	void Open();
	void Answer(int32 index);

	QAccessible::Role AccessibleRole(QAccessible::Role) const override
	{
		return QAccessible::AlertMessage;
	}
	QString AccessibleText(QAccessible::Text which) const override
	{
		return which == QAccessible::Name ? fText : QString();
	}
	void AddAccessibleState(QAccessible::State& state) const override
	{
		state.modal = windowModality() != Qt::NonModal;
	}

protected:
	void keyPressEvent(QKeyEvent* event) override;
	// Closing the dialog some other way is the same as Escape.
	void reject() override;

private:
	static QIcon IconFor(AlertIcon icon);
	QPushButton* FocusedButton() const;

	std::shared_ptr<AlertAnswer> fAnswer;
	const QString fText;
	std::vector<QPushButton*> fButtons;
};

void Apply(WidgetRegistry& registry, const ShowAlert& command);
void Apply(WidgetRegistry& registry, const CloseAlert& command);

}
