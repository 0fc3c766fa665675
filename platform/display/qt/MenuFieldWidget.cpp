#include "MenuFieldWidget.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

#include "WidgetRegistry.h"

namespace display {

namespace {

// The field's combo box. A choice made with the keys while the menu is closed is
// told to assistive technology as a change of the field's text: with Qt 6.4 a
// combo box offers no Selection interface, through which a screen reader would
// hear of it.
class MenuBox : public QComboBox {
public:
	explicit MenuBox(QWidget* parent) : QComboBox(parent) {}

	void showPopup() override
	{
		QComboBox::showPopup();
		// Qt tells the list's focus after its current item's, and a screen reader
		// then says the list alone: the item is told once more, as the focus.
		QAbstractItemView* list = view();
		if (QAccessible::isActive() && list->hasFocus() && list->currentIndex().isValid()) {
			QAccessibleEvent current(list, QAccessible::Focus);
			current.setChild(list->currentIndex().row());
			QAccessible::updateAccessibility(&current);
		}
	}

protected:
	void keyPressEvent(QKeyEvent* event) override
	{
		const int before = currentIndex();
		QComboBox::keyPressEvent(event);
		// Told as the new text coming in only: the old one going out is said as
		// the selection deleted.
		if (currentIndex() != before && !view()->isVisible() && QAccessible::isActive()) {
			QAccessibleTextInsertEvent chosen(this, 0, currentText());
			QAccessible::updateAccessibility(&chosen);
		}
	}
};

}

MenuFieldWidget::MenuFieldWidget(uint32 window, uint32 view, const MenuFieldState& state)
	: fWindow(window), fView(view), fLabel(new QLabel(this)), fMenu(new MenuBox(this))
{
	fLabel->setTextFormat(Qt::PlainText);
	fLabel->setBuddy(fMenu);
	fMenu->setFocusPolicy(Qt::StrongFocus);
	setFocusProxy(fMenu);
	QObject::connect(fMenu, &QComboBox::activated, fMenu, [this](int index) {
		WidgetRegistry::Get().PostToWindow(fWindow, MenuItemChosen{fView, index});
	});
	SetLabel(state.label, state.divider);
	SetItems(state.items, state.shown, state.menuName);
}

void MenuFieldWidget::SetLabel(const std::string& label, float divider)
{
	const QString text = QString::fromUtf8(label.c_str());
	fLabel->setText(text);
	fMenu->setAccessibleName(text);
	setAccessibleName(text);
	fDivider = divider;
	Arrange();
}

void MenuFieldWidget::SetItems(const std::vector<std::string>& items, int32 shown,
	const std::string& menuName)
{
	QStringList labels;
	for (const std::string& item : items)
		labels.append(QString::fromUtf8(item.c_str()));
	QStringList current;
	for (int i = 0; i < fMenu->count(); i++)
		current.append(fMenu->itemText(i));
	if (labels != current) {
		const QSignalBlocker quiet(fMenu);
		fMenu->clear();
		fMenu->addItems(labels);
	}
	fMenu->setPlaceholderText(QString::fromUtf8(menuName.c_str()));
	// Checked after the rebuild, because clearing and refilling moves the current index. With -1
	// no item is current and the placeholder, the menu's name, shows.
	if (fMenu->currentIndex() != shown) {
		const QSignalBlocker quiet(fMenu);
		fMenu->setCurrentIndex(shown);
	}
	Arrange();
}

void MenuFieldWidget::Choose(int index)
{
	if (index < 0 || index >= fMenu->count())
		return;
	fMenu->setCurrentIndex(index);
	WidgetRegistry::Get().PostToWindow(fWindow, MenuItemChosen{fView, index});
}

QString MenuFieldWidget::ShownText() const
{
	return fMenu->currentText();
}

void MenuFieldWidget::resizeEvent(QResizeEvent* event)
{
	QWidget::resizeEvent(event);
	Arrange();
}

void MenuFieldWidget::changeEvent(QEvent* event)
{
	QWidget::changeEvent(event);
	if (event->type() == QEvent::FontChange)
		Arrange();
}

void MenuFieldWidget::Arrange()
{
	const int labelWidth = fLabel->text().isEmpty() ? 0
		: fLabel->fontMetrics().horizontalAdvance(fLabel->text()) + 6;
	// A negative divider means the label's own width: text 50 pixels wide puts the combo box at
	// 56, and a field 200 wide then leaves it at most 144.
	const int divider = fDivider >= 0 ? int(fDivider) : labelWidth;
	fLabel->setGeometry(0, 0, std::max(0, divider), height());
	const int room = std::max(0, width() - divider);
	fMenu->setGeometry(divider, 0, std::min(room, fMenu->sizeHint().width()), height());
}

void Apply(WidgetRegistry& registry, const CreateMenuField& command)
{
	registry.AddView(command.desc,
		new MenuFieldWidget(command.desc.window, command.desc.id, command.state));
}

}
