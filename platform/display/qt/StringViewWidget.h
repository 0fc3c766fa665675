// Inside the display, main thread only: a BStringView on screen, a QLabel on one
// line, in the view's high colour.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QLabel>

#include "Display.h"
#include "Takes.h"
#include "TestFace.h"

namespace display {

class Screen;

// One line of text that is never clipped: when the text is wider than the view at
// its font size (the views have fixed frames, the fonts differ from machine to
// machine), it is drawn a little narrower instead.
class StringViewWidget : public QLabel, public TestFace, public Takes<SetStringViewText>,
	public Takes<SetStringViewAlignment> {
public:
	explicit StringViewWidget(const QString& text) : QLabel(text) {}

	void Apply(const SetStringViewText& command) override;
	void Apply(const SetStringViewAlignment& command) override;

	void Fit();

	QString ShownText() const override { return text(); }
	QWidget* Editor() override { return this; }

protected:
	void changeEvent(QEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;

private:
	bool fFitting = false;
};

void Apply(Screen& screen, const CreateStringView& command);

}
