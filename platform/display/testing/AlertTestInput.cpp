#include "AlertTestInput.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Screen.h"
#include "TestKeys.h"

namespace display::testing {

namespace {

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
			if (top->parentWidget() == nullptr && IsOpenAlert(top))
				return static_cast<QDialog*>(top);
		}
		return nullptr;
	}
	QWidget* top = Screen::Get().Window(window);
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
	for (int i = 0;; ++i) {
		auto* button = dialog->findChild<QPushButton*>(QStringLiteral("alertButton%1").arg(i));
		if (button == nullptr)
			return buttons;
		buttons.push_back(button);
	}
}

}	// namespace

bool HasAlert(uint32 window)
{
	bool open = false;
	OnMain([&] { open = AlertOf(window) != nullptr; });
	return open;
}

std::string AlertText(uint32 window)
{
	std::string text;
	OnMain([&] {
		if (QDialog* dialog = AlertOf(window)) {
			if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("alertText")))
				text = label->text().toStdString();
		}
	});
	return text;
}

std::vector<std::string> AlertButtons(uint32 window)
{
	std::vector<std::string> labels;
	OnMain([&] {
		if (QDialog* dialog = AlertOf(window)) {
			for (QPushButton* button : ButtonsOf(dialog))
				labels.push_back(button->text().toStdString());
		}
	});
	return labels;
}

int AlertFocusedButton(uint32 window)
{
	int index = -1;
	OnMain([&] {
		if (QDialog* dialog = AlertOf(window)) {
			const std::vector<QPushButton*> buttons = ButtonsOf(dialog);
			for (std::size_t i = 0; i < buttons.size(); ++i) {
				if (dialog->focusWidget() == buttons[i])
					index = int(i);
			}
		}
	});
	return index;
}

bool ClickAlertButton(uint32 window, int index)
{
	bool clicked = false;
	OnMain([&] {
		QDialog* dialog = AlertOf(window);
		if (dialog == nullptr)
			return;
		const std::vector<QPushButton*> buttons = ButtonsOf(dialog);
		if (index < 0 || std::size_t(index) >= buttons.size())
			return;
		QTest::mouseClick(buttons[std::size_t(index)], Qt::LeftButton);
		clicked = true;
	});
	return clicked;
}

bool PressAlertKey(uint32 window, Key key, uint32 modifiers)
{
	bool pressed = false;
	OnMain([&] {
		QDialog* dialog = AlertOf(window);
		if (dialog == nullptr)
			return;
		QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
		QTest::keyClick(target, QtKey(key), QtModifiers(modifiers));
		pressed = true;
	});
	return pressed;
}

}	// namespace display::testing
