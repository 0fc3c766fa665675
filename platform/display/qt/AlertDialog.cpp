/*
 * Shows alerts as dialogs and hands the index of the pressed button to the shared answer object.
 * Applying a ShowAlert builds the dialog, records it under the alert's id and opens it; mouse,
 * Enter, Escape and reject() all end in a button's click, which leads to Answer. A CloseAlert
 * finds the dialog by the same id and takes it away without giving an answer. The map of open
 * alerts holds guarded pointers, since an answered dialog deletes itself.
 */
#include "AlertDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "WidgetRegistry.h"
#include "WindowWidget.h"
#include "X11.h"

namespace display {

namespace {

std::map<uint32, QPointer<AlertDialog>>& OpenAlerts()
{
	static std::map<uint32, QPointer<AlertDialog>> alerts;
	return alerts;
}

// What the icon says, for those who do not see it: a warning must not sound like
// a stop.
QString IconName(AlertIcon icon)
{
	switch (icon) {
		case AlertIcon::Stop:
			return QStringLiteral("Stop");
		case AlertIcon::Warning:
			return QStringLiteral("Warning");
		case AlertIcon::Info:
			return QStringLiteral("Information");
		case AlertIcon::None:
			break;
	}
	return QString();
}

}

AlertDialog::AlertDialog(const ShowAlert& alert, QWidget* parent)
	:
	QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
	fAnswer(alert.answer),
	fText(QString::fromUtf8(alert.text.c_str()))
{
	setObjectName(QStringLiteral("vexomatAlert"));
	setWindowTitle(QString::fromUtf8(alert.title.c_str()));
	// Without a parent there is no window to block, so the dialog is non-modal, and
	// AddAccessibleState reports it so.
	setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::NonModal);
	setAttribute(Qt::WA_DeleteOnClose, false);

	auto* top = new QHBoxLayout;
	top->setSpacing(12);
	if (const QIcon icon = IconFor(alert.icon); !icon.isNull()) {
		auto* picture = new QLabel;
		picture->setPixmap(icon.pixmap(32, 32));
		picture->setAlignment(Qt::AlignTop);
		picture->setAccessibleName(IconName(alert.icon));
		top->addWidget(picture);
	}
	auto* text = new QLabel(fText);
	text->setObjectName(QStringLiteral("alertText"));
	text->setTextFormat(Qt::PlainText);
	text->setWordWrap(true);
	text->setMinimumWidth(240);
	top->addWidget(text, 1);

	auto* row = new QHBoxLayout;
	row->addStretch(1);
	for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
		auto* button = new QPushButton(QString::fromUtf8(alert.buttons[i].c_str()));
		button->setObjectName(QStringLiteral("alertButton%1").arg(i));
		// The default look stays on the default button, so that it is known for one
		// wherever the focus is; the focus ring shows the button Enter presses.
		button->setAutoDefault(false);
		button->setMinimumWidth(75);
		button->setFocusPolicy(Qt::StrongFocus);
		// The handler keeps its own copy of the index, as i moves on: with three buttons the
		// rightmost answers 2.
		const int32 index = int32(i);
		connect(button, &QPushButton::clicked, this, [this, index] { Answer(index); });
		row->addWidget(button);
		fButtons.push_back(button);
	}
	// Needs at least one button: back() on an empty list is undefined, here and wherever else the
	// rightmost button is used.
	fButtons.back()->setDefault(true);

	auto* layout = new QVBoxLayout(this);
	layout->setContentsMargins(12, 12, 12, 12);
	layout->setSpacing(12);
	layout->addLayout(top);
	layout->addLayout(row);
	// The size is fixed last, once both layouts are in place for sizeHint() to measure.
	setFixedSize(sizeHint());
}

void AlertDialog::Open()
{
	if (windowTitle().isEmpty())
		X11ClearTitle(this);
	show();
	raise();
	activateWindow();
	fButtons.back()->setFocus(Qt::OtherFocusReason);
}

void AlertDialog::Answer(int32 index)
{
	fAnswer->Give(index);
	hide();
	// Deletion waits for the event loop, because this runs inside the clicked signal of a button
	// the dialog owns.
	deleteLater();
}

void AlertDialog::keyPressEvent(QKeyEvent* event)
{
	switch (event->key()) {
		case Qt::Key_Return:
		case Qt::Key_Enter:
			// The keypad's Enter carries KeypadModifier, so it counts as plain Enter; with Ctrl,
			// Alt or Meta the key goes on to QDialog.
			if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
				break;
			FocusedButton()->click();
			return;
		case Qt::Key_Escape:
			if (event->modifiers() != Qt::NoModifier)
				break;
			fButtons.back()->click();
			return;
		default:
			break;
	}
	QDialog::keyPressEvent(event);
}

// The button Enter presses: the one with the focus, else the default one.
QPushButton* AlertDialog::FocusedButton() const
{
	const auto focused = std::find(fButtons.begin(), fButtons.end(), focusWidget());
	return focused != fButtons.end() ? *focused : fButtons.back();
}

QIcon AlertDialog::IconFor(AlertIcon icon)
{
	QStyle* style = QApplication::style();
	switch (icon) {
		case AlertIcon::Stop:
			return style->standardIcon(QStyle::SP_MessageBoxCritical);
		case AlertIcon::Warning:
			return style->standardIcon(QStyle::SP_MessageBoxWarning);
		case AlertIcon::Info:
			return style->standardIcon(QStyle::SP_MessageBoxInformation);
		case AlertIcon::None:
			break;
	}
	return QIcon();
}

void AlertDialog::reject()
{
	// The click leads to Answer, which hides the dialog itself, so QDialog::reject() is not
	// called.
	fButtons.back()->click();
}

void Apply(WidgetRegistry& registry, const ShowAlert& command)
{
	if (command.answer->IsGiven())
		return;
	QWidget* parent = command.window != 0 ? registry.Window(command.window) : nullptr;
	auto* dialog = new AlertDialog(command, parent);
	OpenAlerts()[command.alert] = dialog;
	dialog->Open();
}

void Apply(WidgetRegistry&, const CloseAlert& command)
{
	auto it = OpenAlerts().find(command.alert);
	if (it == OpenAlerts().end())
		return;
	// Null when a pressed button has already had the dialog deleted; its entry stays in the map
	// until this command erases it.
	if (AlertDialog* dialog = it->second.data()) {
		dialog->hide();
		dialog->deleteLater();
	}
	OpenAlerts().erase(it);
}

}
