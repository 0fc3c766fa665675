// Inside the display, main thread only: a BMenuField on screen, a label and,
// after the divider, a combo box that pops up the menu's items in a column. The
// combo box is as wide as its items need, within the field. Choosing an item (with
// the mouse, the keys or assistive technology) is posted to the field.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "Display.h"
#include "Takes.h"
#include "TestFace.h"

class QComboBox;
class QLabel;

namespace display {

class WidgetRegistry;

class MenuFieldWidget : public QWidget, public TestFace, public Takes<SetMenuFieldItems>,
	public Takes<SetMenuFieldLabel> {
public:
	MenuFieldWidget(uint32 window, uint32 view, const MenuFieldState& state);

	void SetLabel(const std::string& label, float divider);
	void SetItems(const std::vector<std::string>& items, int32 shown,
		const std::string& menuName);
	// Chooses the item at `index` as a click on it in the open menu does.
	void Choose(int index);

	void Apply(const SetMenuFieldItems& command) override
	{
		SetItems(command.items, command.shown, command.menuName);
	}
	void Apply(const SetMenuFieldLabel& command) override
	{
		SetLabel(command.label, command.divider);
	}

	QString ShownText() const override;
	QWidget* Editor() override { return this; }
	QComboBox* Menu() const override { return fMenu; }

protected:
	void resizeEvent(QResizeEvent* event) override;
	void changeEvent(QEvent* event) override;

private:
	void Arrange();

	const uint32 fWindow;
	const uint32 fView;
	QLabel* fLabel;
	QComboBox* fMenu;
	float fDivider = -1;
};

void Apply(WidgetRegistry& registry, const CreateMenuField& command);

}
