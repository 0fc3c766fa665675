// Inside the display, main thread only: a BBox on screen, a widget that paints
// only its border and its label. It takes no mouse input and fills no background,
// so the sibling views it is drawn around stay visible and clickable although the
// box lies above them. To assistive technology it is a group named by its label,
// which labels the radio buttons inside its frame.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QString>
#include <QWidget>

#include "Accessible.h"
#include "Display.h"
#include "Takes.h"
#include "TestFace.h"

namespace display {

class WidgetRegistry;

class BoxWidget : public QWidget, public AccessibleSelf, public TestFace,
	public Takes<SetBoxLabel>, public Takes<SetBoxBorder> {
public:
	BoxWidget(const QString& label, Border border);

	void SetLabel(const QString& label);
	void SetBorder(Border border);

	void Apply(const SetBoxLabel& command) override
	{
		SetLabel(QString::fromUtf8(command.label.c_str()));
	}
	void Apply(const SetBoxBorder& command) override { SetBorder(command.border); }

	QAccessible::Role AccessibleRole(QAccessible::Role) const override
	{
		return QAccessible::Grouping;
	}
	void AddAccessibleRelations(QAccessible::Relation match,
		AccessibleRelations& relations) const override;

	QString ShownText() const override { return fLabel; }
	QWidget* Editor() override { return this; }

protected:
	void paintEvent(QPaintEvent* event) override;

private:
	QString fLabel;
	Border fBorder;
};

void Apply(WidgetRegistry& registry, const CreateBox& command);

}
