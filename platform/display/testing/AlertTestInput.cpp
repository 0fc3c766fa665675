/*
 * Finds the alert open over a window in the live widget tree, by object name, and reads or drives
 * it. Each public call goes through AskAlert, which looks the alert up and asks it within one task
 * on the main thread. Nothing is kept between calls, so the next one may meet another alert or
 * none.
 */
#include "AlertTestInput.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Ask.h"
#include "TestKeys.h"

namespace display::testing {

namespace {

// A closed dialog that still exists is hidden and does not count. The qobject_cast is what permits
// AlertOf's static_cast.
bool IsOpenAlert(const QWidget* widget)
{
	return widget->objectName() == QLatin1String("vexomatAlert") && widget->isVisible()
		&& qobject_cast<const QDialog*>(widget) != nullptr;
}

// The open alert over a window, or with window 0 one that belongs to no window.
QDialog* AlertOf(uint32 window)
{
	if (window == 0) {
		for (QWidget* top : QApplication::topLevelWidgets()) {
			// Dialogs with a parent are top-level widgets too; without the parent test another
			// window's alert would answer for window 0.
			if (top->parentWidget() == nullptr && IsOpenAlert(top))
				return static_cast<QDialog*>(top);
		}
		return nullptr;
	}
	QWidget* top = TestWindowWidget(window);
	if (top == nullptr)
		return nullptr;
	for (QDialog* dialog : top->findChildren<QDialog*>(QStringLiteral("vexomatAlert"),
			Qt::FindDirectChildrenOnly)) {
		if (IsOpenAlert(dialog))
			return dialog;
	}
	return nullptr;
}

std::vector<QPushButton*> ButtonsOf(QDialog* dialog)
{
	std::vector<QPushButton*> buttons;
	// Stops at the first missing number: with alertButton0, 1 and 3 the result has two buttons. So
	// a place in the vector equals the number in the name.
	for (int i = 0;; ++i) {
		auto* button = dialog->findChild<QPushButton*>(QStringLiteral("alertButton%1").arg(i));
		if (button == nullptr)
			return buttons;
		buttons.push_back(button);
	}
}

// ask(QDialog& alert), for the alert open over the window.
template<class T, class Fn>
T AskAlert(uint32 window, T none, Fn ask)
{
	return Ask([&]() -> T {
		QDialog* dialog = AlertOf(window);
		return dialog != nullptr ? ask(*dialog) : none;
	});
}

}	// namespace

bool HasAlert(uint32 window)
{
	return AskAlert(window, false, [](QDialog&) { return true; });
}

std::string AlertText(uint32 window)
{
	return AskAlert(window, std::string(), [](QDialog& dialog) {
		auto* label = dialog.findChild<QLabel*>(QStringLiteral("alertText"));
		return label != nullptr ? label->text().toStdString() : std::string();
	});
}

std::vector<std::string> AlertButtons(uint32 window)
{
	return AskAlert(window, std::vector<std::string>(), [](QDialog& dialog) {
		std::vector<std::string> labels;
		for (QPushButton* button : ButtonsOf(&dialog))
			labels.push_back(button->text().toStdString());
		return labels;
	});
}

int AlertFocusedButton(uint32 window)
{
	return AskAlert(window, -1, [](QDialog& dialog) {
		const std::vector<QPushButton*> buttons = ButtonsOf(&dialog);
		for (std::size_t i = 0; i < buttons.size(); ++i) {
			// The dialog remembers its focus widget even while it is not the active window.
			if (dialog.focusWidget() == buttons[i])
				return int(i);
		}
		return -1;
	});
}

bool ClickAlertButton(uint32 window, int index)
{
	return AskAlert(window, false, [index](QDialog& dialog) {
		const std::vector<QPushButton*> buttons = ButtonsOf(&dialog);
		if (index < 0 || std::size_t(index) >= buttons.size())
			return false;
		// The click's handlers run before this returns and may close the alert, so nothing touches
		// the dialog afterwards.
		QTest::mouseClick(buttons[std::size_t(index)], Qt::LeftButton);
		return true;
	});
}

bool PressAlertKey(uint32 window, Key key, uint32 modifiers)
{
	return AskAlert(window, false, [key, modifiers](QDialog& dialog) {
		QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
		QTest::keyClick(target, QtKey(key), QtModifiers(modifiers));
		return true;
	});
}

}	// namespace display::testing
