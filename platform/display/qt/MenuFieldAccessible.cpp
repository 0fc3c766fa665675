/*
 * Gives assistive technology the combo box of a menu field as a tree: the field, its items, and
 * the popup list while it is visible. The field makes item interfaces on demand, registers them
 * with Qt and keeps their ids in fItems at the items' own indexes. An item holds just the combo
 * box and its index, so its text, state and place are read afresh at each call. A press travels
 * from doAction() to the field widget's Choose().
 */
#include "MenuFieldAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>

#include <algorithm>

#include "MenuFieldWidget.h"

namespace display {

namespace {

// One item of a menu field's menu.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
	MenuItemAccessible(QComboBox* menu, int index) : fMenu(menu), fIndex(index) {}

	// False once the combo box is gone or has too few items for this index, so an interface a
	// client still holds answers without reaching for a missing item.
	bool isValid() const override { return fMenu != nullptr && fIndex < fMenu->count(); }
	QObject* object() const override { return nullptr; }
	QWindow* window() const override
	{
		QAccessibleInterface* field = parent();
		return field != nullptr ? field->window() : nullptr;
	}
	QAccessibleInterface* childAt(int, int) const override { return nullptr; }
	QAccessibleInterface* parent() const override
	{
		return fMenu != nullptr ? QAccessible::queryAccessibleInterface(fMenu.data()) : nullptr;
	}
	QAccessibleInterface* child(int) const override { return nullptr; }
	int childCount() const override { return 0; }
	int indexOfChild(const QAccessibleInterface*) const override { return -1; }
	QString text(QAccessible::Text which) const override
	{
		return which == QAccessible::Name && isValid() ? fMenu->itemText(fIndex) : QString();
	}
	void setText(QAccessible::Text, const QString&) override {}
	QAccessible::Role role() const override { return QAccessible::ListItem; }
	QRect rect() const override;
	QAccessible::State state() const override;
	void* interface_cast(QAccessible::InterfaceType type) override
	{
		return type == QAccessible::ActionInterface
			? static_cast<QAccessibleActionInterface*>(this) : nullptr;
	}

	QStringList actionNames() const override
	{
		if (!isValid() || !fMenu->isEnabled())
			return {};
		return {pressAction(), toggleAction()};
	}
	void doAction(const QString& action) override;
	QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
	// Becomes null when the combo box is destroyed, which the checks here depend on.
	QPointer<QComboBox> fMenu;
	const int fIndex;
};

// Where the item shows while the menu is open; nowhere while it is closed.
QRect MenuItemAccessible::rect() const
{
	if (!isValid() || !fMenu->view()->isVisible())
		return QRect();
	QAbstractItemView* list = fMenu->view();
	// The list gives the rectangle in its viewport's coordinates, and accessibility wants the
	// screen's.
	const QRect shown = list->visualRect(list->model()->index(fIndex, fMenu->modelColumn()));
	return QRect(list->viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

QAccessible::State MenuItemAccessible::state() const
{
	QAccessible::State state;
	if (!isValid()) {
		state.invalid = true;
		return state;
	}
	state.selectable = true;
	state.selected = fMenu->currentIndex() == fIndex;
	state.disabled = !fMenu->isEnabled();
	state.invisible = !fMenu->view()->isVisible();
	return state;
}

void MenuItemAccessible::doAction(const QString& action)
{
	if (!isValid() || !fMenu->isEnabled()
		|| (action != pressAction() && action != toggleAction()))
		return;
	// The choice goes through the field widget, the combo box's parent, and not straight to the
	// combo box; under another kind of parent the action does nothing.
	if (auto* field = dynamic_cast<MenuFieldWidget*>(fMenu->parentWidget()))
		field->Choose(fIndex);
}

}

MenuFieldAccessible::MenuFieldAccessible(QWidget* menu)
	: QAccessibleWidget(menu, QAccessible::ComboBox)
{
}

MenuFieldAccessible::~MenuFieldAccessible()
{
	// Qt's cache owns registered interfaces, so they are deleted by id.
	for (const QAccessible::Id id : fItems)
		QAccessible::deleteAccessibleInterface(id);
}

QComboBox* MenuFieldAccessible::Menu() const
{
	return static_cast<QComboBox*>(widget());
}

QString MenuFieldAccessible::Chosen() const
{
	// With nothing chosen the index is -1 and the text is empty.
	return Menu()->currentIndex() >= 0 ? Menu()->currentText() : QString();
}

QString MenuFieldAccessible::text(QAccessible::Text which) const
{
	switch (which) {
	case QAccessible::Name:
		return widget()->accessibleName();
	case QAccessible::Value:
		return Chosen();
	default:
		return QAccessibleWidget::text(which);
	}
}

QAccessibleInterface* MenuFieldAccessible::OpenList() const
{
	QAbstractItemView* list = Menu()->view();
	return list->isVisible() ? QAccessible::queryAccessibleInterface(list) : nullptr;
}

int MenuFieldAccessible::childCount() const
{
	// The open list comes after the items: with three items they are children 0 to 2 and the list
	// is child 3.
	return Menu()->count() + (OpenList() != nullptr ? 1 : 0);
}

QAccessibleInterface* MenuFieldAccessible::child(int index) const
{
	if (index == Menu()->count())
		return OpenList();
	if (index < 0 || index >= Menu()->count())
		return nullptr;
	// Fills the gap up to the index, so that an id's position stays its item's index: asking for
	// child 2 first makes 0, 1 and 2.
	while (fItems.size() <= index) {
		fItems.append(QAccessible::registerAccessibleInterface(
			new MenuItemAccessible(Menu(), int(fItems.size()))));
	}
	return QAccessible::accessibleInterface(fItems[index]);
}

int MenuFieldAccessible::indexOfChild(const QAccessibleInterface* item) const
{
	if (item != nullptr && item == OpenList())
		return Menu()->count();
	// fItems can be longer than a menu that has shrunk; the second bound leaves out the surplus
	// entries.
	for (int i = 0; i < fItems.size() && i < Menu()->count(); i++) {
		if (QAccessible::accessibleInterface(fItems[i]) == item)
			return i;
	}
	return -1;
}

QAccessibleInterface* MenuFieldAccessible::childAt(int x, int y) const
{
	// While the menu is closed the items' rectangles are empty, so none contains the point.
	for (int i = 0; i < Menu()->count(); i++) {
		QAccessibleInterface* item = child(i);
		if (item->rect().contains(x, y))
			return item;
	}
	return nullptr;
}

void* MenuFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
	if (type == QAccessible::TextInterface)
		return static_cast<QAccessibleTextInterface*>(this);
	return QAccessibleWidget::interface_cast(type);
}

void MenuFieldAccessible::selection(int index, int* startOffset, int* endOffset) const
{
	*startOffset = 0;
	*endOffset = index == 0 ? characterCount() : 0;
}

QString MenuFieldAccessible::text(int startOffset, int endOffset) const
{
	const QString chosen = Chosen();
	if (startOffset < 0 || startOffset > chosen.size())
		return QString();
	// A negative or too large end means the end of the text: of "Save", 1 to -1 gives "ave". An
	// end before the start gives nothing.
	if (endOffset < 0 || endOffset > chosen.size())
		endOffset = int(chosen.size());
	return chosen.mid(startOffset, std::max(0, endOffset - startOffset));
}

int MenuFieldAccessible::characterCount() const
{
	return int(Chosen().size());
}

QString MenuFieldAccessible::attributes(int, int* startOffset, int* endOffset) const
{
	*startOffset = 0;
	*endOffset = characterCount();
	return QString();
}

}
