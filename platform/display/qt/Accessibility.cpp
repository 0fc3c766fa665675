// How our widgets present themselves to assistive technology (see Accessible.h).
// Qt's interfaces serve as they are, with these exceptions:
//  - radio buttons are radio buttons: Qt reports a radio button that is not in
//    one of its own exclusive groups as a check box, and ours are kept exclusive
//    by the display instead (TwoStateAccessible, CheckBoxWidget.h), which also
//    gives check boxes their whole frame;
//  - a menu field is named by its label and chooses through its items
//    (MenuFieldAccessible.h);
//  - a text view's text is its text whole, however it is held (TextViewAccessible.h);
//  - a text control's field has one attribute run over its whole text
//    (FieldAccessible.h), and the selection it makes or drops as the focus comes
//    and goes is not told apart from the focus (QuietSelection);
//  - windows, alerts, pictures and boxes say what they are, and a box names the
//    radio buttons it frames (AccessibleSelf);
//  - a window's activation is told once, after the one it follows has been told
//    it is no longer active (WindowTurns).
#include "Accessible.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QWidget>
#include <QWindow>

#include "CheckBoxWidget.h"
#include "FieldAccessible.h"
#include "MenuFieldAccessible.h"
#include "StringViewWidget.h"
#include "TextViewAccessible.h"
#include "TextViewWidget.h"

namespace display {

namespace {

class WidgetAccessible : public QAccessibleWidget {
public:
	WidgetAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

	QAccessible::Role role() const override
	{
		const QAccessible::Role qtRole = QAccessibleWidget::role();
		const AccessibleSelf* self = Self();
		return self != nullptr ? self->AccessibleRole(qtRole) : qtRole;
	}

	QString text(QAccessible::Text which) const override
	{
		if (const AccessibleSelf* self = Self()) {
			const QString text = self->AccessibleText(which);
			if (!text.isNull())
				return text;
		}
		return QAccessibleWidget::text(which);
	}

	QAccessible::State state() const override
	{
		QAccessible::State state = QAccessibleWidget::state();
		// A container that passes the focus on (a text control to its field) is not
		// what takes it.
		if (widget()->focusProxy() != nullptr) {
			state.focusable = false;
			state.focused = false;
		}
		if (const AccessibleSelf* self = Self())
			self->AddAccessibleState(state);
		return state;
	}

	AccessibleRelations relations(QAccessible::Relation match) const override
	{
		AccessibleRelations result = QAccessibleWidget::relations(match);
		if (const AccessibleSelf* self = Self())
			self->AddAccessibleRelations(match, result);
		return result;
	}

private:
	const AccessibleSelf* Self() const { return dynamic_cast<const AccessibleSelf*>(widget()); }
};

// Set while Qt makes its own interface for a field, which ours wraps.
bool gMakingQtsOwn = false;

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
	auto* widget = qobject_cast<QWidget*>(object);
	if (widget == nullptr)
		return nullptr;
	// Every line edit is a text control's field.
	if (className == QLatin1String("QLineEdit")) {
		if (gMakingQtsOwn)
			return nullptr;
		gMakingQtsOwn = true;
		QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(object);
		gMakingQtsOwn = false;
		return qt != nullptr && qt->textInterface() != nullptr ? new FieldAccessible(qt) : nullptr;
	}
	// Every radio button on screen is one of ours.
	if (className == QLatin1String("QRadioButton"))
		return new TwoStateAccessible(widget, QAccessible::RadioButton);
	// A check box's whole frame takes the click, so all of it is the check box.
	if (className == QLatin1String("QCheckBox"))
		return new TwoStateAccessible(widget, QAccessible::CheckBox);
	// And every combo box is a menu field's.
	if (className == QLatin1String("QComboBox"))
		return new MenuFieldAccessible(widget);
	if (className == QLatin1String("QPlainTextEdit") && dynamic_cast<TextViewWidget*>(widget))
		return new TextViewAccessible(widget);
	if (className == QLatin1String("QWidget"))
		return new WidgetAccessible(widget, QAccessible::Client);
	// A string view says whether it is a status line.
	if (className == QLatin1String("QLabel") && dynamic_cast<StringViewWidget*>(widget))
		return new WidgetAccessible(widget, QAccessible::StaticText);
	if (className == QLatin1String("QDialog"))
		return new WidgetAccessible(widget, QAccessible::Dialog);
	return nullptr;
}

bool IsTextChange(QAccessible::Event type)
{
	return type == QAccessible::TextInserted || type == QAccessible::TextRemoved
		|| type == QAccessible::TextUpdated;
}

bool gOwnTextEvent = false;
const QObject* gQuietSelection = nullptr;

// Qt's bridge tells assistive technology of a window's activation from the
// activation events QApplication sends, which reach the newly active window before
// the one it replaces, and once more from the focus events of the windows under
// them, read while the change is half made (the window losing the focus still
// active, the one gaining it not yet): a screen reader heard the new window
// activated before the old one was left, and windows left that were never active.
// So the switch from one window of ours to another is made in two steps, as when
// the focus goes to another program and comes back: the window losing the focus is
// left before the next one is activated. The focus events' reports are dropped
// (IsFocusActivation).
class WindowTurns final : public QObject {
public:
	using QObject::QObject;

	bool eventFilter(QObject* receiver, QEvent* event) override
	{
		if (event->type() == QEvent::FocusOut && event->spontaneous()
			&& receiver->isWindowType())
			Leave(static_cast<QWindow*>(receiver), *static_cast<QFocusEvent*>(event));
		return false;
	}

private:
	static void Leave(QWindow* window, const QFocusEvent& event)
	{
		// A menu's popup takes the focus without its window being left.
		if (event.reason() == Qt::PopupFocusReason || QApplication::activePopupWidget() != nullptr)
			return;
		QWidget* active = QApplication::activeWindow();
		if (active != nullptr && active->windowHandle() == window)
			QApplication::setActiveWindow(nullptr);
	}
};

bool IsFocusActivation(const QAccessibleEvent& event)
{
	if (event.type() != QAccessible::StateChanged)
		return false;
	const QAccessible::State changed
		= static_cast<const QAccessibleStateChangeEvent&>(event).changedStates();
	QObject* object = event.object();
	auto* widget = qobject_cast<QWidget*>(object);
	return changed.active && !changed.checked && object != nullptr
		&& (object->isWindowType() || (widget != nullptr && widget->isWindow()));
}

void Forward(QAccessibleEvent* event);

// Events about our widgets, before Qt's bridge sends them on. A window's activation
// as its focus tells it is not sent (WindowTurns). A text view's are
// said in its text's offsets: Qt counts the cuts of long lines, and tells of
// changes that changed no character (an empty text set again).
void Filter(QAccessibleEvent* event)
{
	if (IsFocusActivation(*event))
		return;
	if (event->type() == QAccessible::TextSelectionChanged && gQuietSelection != nullptr
		&& event->object() == gQuietSelection)
		return;
	auto* view = dynamic_cast<TextViewWidget*>(event->object());
	if (view == nullptr) {
		Forward(event);
		return;
	}
	if (IsTextChange(event->type())) {
		if (gOwnTextEvent)
			Forward(event);
		return;
	}
	if (event->type() == QAccessible::TextCaretMoved) {
		QAccessibleTextCursorEvent moved(view,
			view->ToText(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()));
		Forward(&moved);
		return;
	}
	if (event->type() == QAccessible::TextSelectionChanged) {
		auto* selected = static_cast<QAccessibleTextSelectionEvent*>(event);
		QAccessibleTextSelectionEvent mapped(view, view->ToText(selected->selectionStart()),
			view->ToText(selected->selectionEnd()));
		mapped.setCursorPosition(view->ToText(selected->cursorPosition()));
		Forward(&mapped);
		return;
	}
	Forward(event);
}

// To Qt's bridge, which takes the events only while no handler is installed.
void Forward(QAccessibleEvent* event)
{
	QAccessible::installUpdateHandler(nullptr);
	QAccessible::updateAccessibility(event);
	QAccessible::installUpdateHandler(Filter);
}

}

void SendOwnTextEvent(QAccessibleEvent& event)
{
	gOwnTextEvent = true;
	QAccessible::updateAccessibility(&event);
	gOwnTextEvent = false;
}

QuietSelection::QuietSelection(const QObject* widget) : fWas(gQuietSelection)
{
	gQuietSelection = widget;
}

QuietSelection::~QuietSelection()
{
	gQuietSelection = fWas;
}

void AddAccessibleRelation(AccessibleRelations& relations, QWidget* widget,
	QAccessible::Relation relation)
{
	if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget))
		relations.append({iface, relation});
}

void InstallAccessibility()
{
	QAccessible::installFactory(Factory);
	QAccessible::installUpdateHandler(Filter);
	qApp->installEventFilter(new WindowTurns(qApp));
}

}
