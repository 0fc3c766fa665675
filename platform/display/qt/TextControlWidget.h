// Inside the display, main thread only: a BTextControl on screen, a label in the
// first `divider` pixels and a line edit in the rest, both the full height of the
// control. The line edit has a thin frame and no inner margins so that a 12-pixel
// font shows whole in a field 16 pixels high. Whatever changes the text on screen
// (typing, pasting, an input method, assistive technology) reaches the control
// with the generation of the text it changed; the program's own texts are not
// sent back.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QWidget>

#include "ControlWidget.h"
#include "Display.h"
#include "Takes.h"
#include "TestFace.h"

class QLabel;
class QLineEdit;

namespace display {

class WidgetRegistry;

class TextControlWidget : public QWidget, public ControlWidget, public TestFace,
	public Takes<SetTextControlText>, public Takes<SetTextControlDivider>,
	public Takes<SetTextControlHideTyping> {
public:
	// The control commands stay taken by ControlWidget.
	using ControlWidget::Apply;
	TextControlWidget(const ViewSpec& desc, const QString& label, const QString& text,
		uint32 generation, float divider);

	void SetText(const QString& text, uint32 generation);
	void SetDivider(float divider);

	void SetControlLabel(const QString& label) override;
	void SetControlValue(int32) override {}
	void SetControlEnabled(bool enabled) override;

	void Apply(const SetTextControlText& command) override
	{
		SetText(QString::fromUtf8(command.text.c_str()), command.generation);
	}
	void Apply(const SetTextControlDivider& command) override { SetDivider(command.divider); }
	// Password mode also keeps the text out of the clipboard and of drags.
	void Apply(const SetTextControlHideTyping& command) override;

	QString ShownText() const override;
	QWidget* Editor() override;

protected:
	void resizeEvent(QResizeEvent* event) override;

private:
	void Layout();
	void Invoked();

	const uint32 fWindow;
	const uint32 fView;
	QLabel* fLabel;
	QLineEdit* fEdit;
	uint32 fGeneration;
	float fDivider;
	bool fChanged = false;
	// The program's text is being shown: not reported back.
	bool fApplying = false;
};

void Apply(WidgetRegistry& registry, const CreateTextControl& command);

}
