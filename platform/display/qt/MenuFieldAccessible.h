// Inside the display, main thread only: a menu field to assistive technology. It is
// a combo box named by the field's label, its value (as text) the item chosen, its
// children the menu's items whether or not the menu is open. Pressing or toggling
// an item chooses it as a click on it does: the field shows it and the window is
// told. Qt's own interface would name the field by its value and only mark an item
// selected in the closed menu's list, which chooses nothing. While the menu is open,
// its list follows the items as one more child: Qt gives the list the field for its
// parent, and a screen reader takes a focused list its parent does not count for a
// list that is gone, and says nothing of the menu opening.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QAccessibleWidget>
#include <QList>

class QComboBox;

namespace display {

class MenuFieldWidget;

class MenuFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
	// `menu` is the combo box of a MenuFieldWidget.
	explicit MenuFieldAccessible(QWidget* menu);
	~MenuFieldAccessible() override;

	QString text(QAccessible::Text which) const override;
	int childCount() const override;
	QAccessibleInterface* child(int index) const override;
	int indexOfChild(const QAccessibleInterface* child) const override;
	QAccessibleInterface* childAt(int x, int y) const override;
	void* interface_cast(QAccessible::InterfaceType type) override;

	// The chosen item's text, read only, and all of it selected: a new choice is
	// told as a change of that text (MenuFieldWidget.h), which a screen reader says
	// when what came in is selected.
	void selection(int index, int* startOffset, int* endOffset) const override;
	int selectionCount() const override { return characterCount() > 0 ? 1 : 0; }
	void addSelection(int, int) override {}
	void removeSelection(int) override {}
	void setSelection(int, int, int) override {}
	int cursorPosition() const override { return 0; }
	void setCursorPosition(int) override {}
	QString text(int startOffset, int endOffset) const override;
	int characterCount() const override;
	QRect characterRect(int) const override { return QRect(); }
	int offsetAtPoint(const QPoint&) const override { return -1; }
	void scrollToSubstring(int, int) override {}
	QString attributes(int, int* startOffset, int* endOffset) const override;

private:
	QComboBox* Menu() const;
	QString Chosen() const;
	// The open menu's list; none while the menu is closed.
	QAccessibleInterface* OpenList() const;

	// The items' interfaces, made when first asked for and kept while the field is.
	mutable QList<QAccessible::Id> fItems;
};

}
