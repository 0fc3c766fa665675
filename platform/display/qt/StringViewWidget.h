// Inside the display, main thread only: a BStringView on screen, a QLabel on one
// line, in the view's high colour.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QLabel>

#include "Accessible.h"
#include "Display.h"
#include "Takes.h"
#include "TestFace.h"

namespace display {

class WidgetRegistry;

// One line of text that is never clipped: when the text is wider than the view at
// its font size (the views have fixed frames, the fonts differ from machine to
// machine), it is drawn a little narrower instead.
// A status line is a status bar to assistive technology, which announces its
// changes (Qt tells it of each new text). In a window where nothing else takes
// the focus (the about window), the lines of text take it, so that the keyboard
// and a screen reader reach them; the focused one is underlined in its text's
// colour.
class StringViewWidget : public QLabel, public AccessibleSelf, public TestFace,
	public Takes<SetStringViewText>, public Takes<SetStringViewAlignment>,
	public Takes<SetStringViewStatus> {
public:
	StringViewWidget(const QString& text, bool status) : QLabel(text), fStatus(status) {}

	void Apply(const SetStringViewText& command) override;
	void Apply(const SetStringViewAlignment& command) override;
	void Apply(const SetStringViewStatus& command) override { fStatus = command.status; }

	QAccessible::Role AccessibleRole(QAccessible::Role) const override
	{
		return fStatus ? QAccessible::StatusBar : QAccessible::StaticText;
	}
	QString AccessibleText(QAccessible::Text which) const override
	{
		return which == QAccessible::Name && accessibleName().isEmpty() ? text() : QString();
	}

	void Fit();

	QString ShownText() const override { return text(); }
	QWidget* Editor() override { return this; }

protected:
	void changeEvent(QEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;
	void showEvent(QShowEvent* event) override;
	void paintEvent(QPaintEvent* event) override;

private:
	bool fFitting = false;
	bool fStatus;
};

void Apply(WidgetRegistry& registry, const CreateStringView& command);

}
