#include "WindowWidget.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <optional>

#include <ParentWindow.h>

#include "KitToQt.h"
#include "X11.h"
#include "WaylandDrop.h"
#include "X11Drop.h"

namespace display {

namespace {

Qt::WindowFlags WindowFlagsFor(const WindowSpec& desc)
{
	Qt::WindowFlags result = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
		| Qt::WindowSystemMenuHint;
	if (desc.bordered)
		result = Qt::Window | Qt::FramelessWindowHint;
	if (desc.closable)
		result |= Qt::WindowCloseButtonHint;
	if (desc.minimizable)
		result |= Qt::WindowMinimizeButtonHint;
	if (desc.zoomable && desc.resizable)
		result |= Qt::WindowMaximizeButtonHint;
	return result;
}

// The text a drop offers, as its bytes: "text/plain" as it came, else its UTF-8
// form. Links are not text: a drop of nothing but links offers none. Nor does a
// drop of local files only, although toolkits (Qt's own among them) offer the
// files' names as text as well.
bool DroppedText(const QMimeData& data, QByteArray* text)
{
	const QList<QUrl> urls = data.urls();
	if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(),
			[](const QUrl& url) { return url.isLocalFile(); }))
		return false;
	for (const char* format : {"text/plain", "text/plain;charset=utf-8"}) {
		if (data.hasFormat(QString::fromLatin1(format))) {
			*text = data.data(QString::fromLatin1(format));
			return true;
		}
	}
	return false;
}

constexpr const char* kWaylandTextFormats[] = {"text/plain;charset=utf-8", "UTF8_STRING",
	"text/plain", "STRING", "TEXT"};

// The same from another program on Wayland, where Qt waits up to a second for
// each type the source offers and does not serve: exactly one type is asked for,
// the link list when there is one beside a text (local files only: no text), else
// the best text type offered; links alone carry no text.
bool DroppedTextOnWayland(const QMimeData& data, QByteArray* text)
{
	const bool offersText = std::any_of(std::begin(kWaylandTextFormats),
		std::end(kWaylandTextFormats),
		[&](const char* format) { return data.hasFormat(QString::fromLatin1(format)); });
	if (!offersText)
		return false;
	if (data.hasFormat(QStringLiteral("text/uri-list"))) {
		const QList<QUrl> urls = data.urls();
		text->clear();
		for (const QUrl& url : urls)
			*text += url.toEncoded() + '\n';
		return !text->isEmpty() && !std::all_of(urls.begin(), urls.end(),
			[](const QUrl& url) { return url.isLocalFile(); });
	}
	for (const char* format : kWaylandTextFormats) {
		if (!data.hasFormat(QString::fromLatin1(format)))
			continue;
		*text = data.data(QString::fromLatin1(format));
		if (std::strcmp(format, "STRING") == 0)
			*text = QString::fromLatin1(*text).toUtf8();
		return true;
	}
	return false;
}

// Escape, or a letter or Enter with Ctrl: a key the window may have a shortcut
// for.
std::optional<KeyShortcut> ShortcutOf(const QKeyEvent& event)
{
	const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
	const bool shift = modifiers & Qt::ShiftModifier;
	if (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
		return KeyShortcut{kKeyEscape, false, false};
	if ((modifiers & ~Qt::ShiftModifier) != Qt::ControlModifier)
		return std::nullopt;
	if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
		return KeyShortcut{kKeyEnter, true, shift};
	if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
		return KeyShortcut{uint32('a' + (event.key() - Qt::Key_A)), true, shift};
	return std::nullopt;
}

}

WindowWidget::WindowWidget(const WindowSpec& desc)
	:
	fId(desc.id),
	fResizable(desc.resizable),
	fInput(desc.input)
{
	setWindowFlags(WindowFlagsFor(desc));
	setWindowTitle(QString::fromUtf8(desc.title.c_str()));
	setAcceptDrops(true);
	setAttribute(Qt::WA_DeleteOnClose, false);
	SetFrame(desc.frame);
	ApplySizeLimits(desc.minWidth, desc.maxWidth, desc.minHeight, desc.maxHeight);
}

void WindowWidget::Post(Input input)
{
	if (fInput != nullptr)
		fInput->Post(std::move(input));
}

void WindowWidget::SetFrame(BRect frame)
{
	const QRect geometry = QtRect(frame);
	fModelSize = geometry.size();
	if (!fResizable)
		setFixedSize(geometry.size());
	setGeometry(geometry);
}

void WindowWidget::ApplySizeLimits(float minWidth, float maxWidth, float minHeight,
	float maxHeight)
{
	if (!fResizable)
		return;
	setMinimumSize(int(minWidth) + 1, int(minHeight) + 1);
	setMaximumSize(std::min(int(maxWidth) + 1, QWIDGETSIZE_MAX),
		std::min(int(maxHeight) + 1, QWIDGETSIZE_MAX));
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
	// Only the platform closes windows: the close box asks the window.
	event->ignore();
	Post(CloseRequested{});
}

void WindowWidget::resizeEvent(QResizeEvent* event)
{
	QWidget::resizeEvent(event);
	if (event->size() == fModelSize)
		return;
	fModelSize = event->size();
	Post(WindowResized{float(event->size().width() - 1), float(event->size().height() - 1)});
}

void WindowWidget::moveEvent(QMoveEvent* event)
{
	QWidget::moveEvent(event);
	Post(WindowMoved{float(geometry().x()), float(geometry().y())});
}

// The portal names an X11 parent by its window id in hex; a Wayland one would need
// an exported handle, so none is noted there.
void WindowWidget::NoteParentWindow()
{
	if (QGuiApplication::platformName() != QLatin1String("xcb"))
		return;
	SetParentWindowHandle("x11:" + QString::number(winId(), 16).toStdString());
}

void WindowWidget::changeEvent(QEvent* event)
{
	QWidget::changeEvent(event);
	if (event->type() == QEvent::ActivationChange) {
		if (isActiveWindow())
			NoteParentWindow();
		Post(WindowActivated{isActiveWindow()});
	} else if (event->type() == QEvent::WindowStateChange && isMinimized() != fMinimized) {
		fMinimized = isMinimized();
		Post(WindowMinimized{fMinimized});
	}
}

// A window with nothing in it that takes the focus takes it itself, so that its
// keys reach it and a screen reader has something focused.
void WindowWidget::showEvent(QShowEvent* event)
{
	QWidget::showEvent(event);
	const QList<QWidget*> views = findChildren<QWidget*>();
	const bool taken = std::any_of(views.begin(), views.end(),
		[](const QWidget* view) { return view->focusPolicy() & Qt::TabFocus; });
	setFocusPolicy(taken ? Qt::NoFocus : Qt::StrongFocus);
}

void WindowWidget::paintEvent(QPaintEvent* event)
{
	QWidget::paintEvent(event);
	NoteFirstFramePainted();
}

// The window's views are its widgets' descendants, each marked with its id.
QAbstractButton* WindowWidget::DefaultButton() const
{
	for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
		if (button->property("vexomatViewId").toUInt() == fDefaultView)
			return button;
	}
	return nullptr;
}

// Enter, with Ctrl or without, presses the default button; in a window without
// one Ctrl+Enter may be a shortcut.
void WindowWidget::keyPressEvent(QKeyEvent* event)
{
	if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && fDefaultView != 0) {
		if (QAbstractButton* button = DefaultButton()) {
			if (button->isEnabled() && button->isVisible()) {
				button->click();
				return;
			}
		}
	}
	if (const std::optional<KeyShortcut> shortcut = ShortcutOf(*event)) {
		Post(*shortcut);
		return;
	}
	QWidget::keyPressEvent(event);
}

void WindowWidget::dragEnterEvent(QDragEnterEvent* event)
{
	if (!event->mimeData()->formats().isEmpty())
		event->acceptProposedAction();
}

void WindowWidget::dragMoveEvent(QDragMoveEvent* event)
{
	event->acceptProposedAction();
}

void WindowWidget::dropEvent(QDropEvent* event)
{
	event->acceptProposedAction();
	// Another program's drop comes with its data later, received aside.
	if (event->source() == nullptr && (X11ReceiveDrop(winId(), fId, event->position())
			|| WaylandReceiveDrop(fId, event->position())))
		return;
	// Each offered type once, by its MIME type; on Wayland, where Qt waits for
	// each type a source does not serve, only the text, one type of it.
	const QMimeData* mime = event->mimeData();
	Dropped dropped{{}, float(event->position().x()), float(event->position().y())};
	const bool textOnly = event->source() == nullptr
		&& QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
	for (const QString& format : textOnly ? QStringList() : mime->formats()) {
		const std::string name = format.toStdString();
		if (name == "text/plain" || std::any_of(dropped.data.begin(), dropped.data.end(),
				[&name](const auto& offered) { return offered.first == name; }))
			continue;
		const QByteArray bytes = mime->data(format);
		dropped.data.emplace_back(name, bytes.toStdString());
	}
	QByteArray text;
	if (textOnly ? DroppedTextOnWayland(*mime, &text) : DroppedText(*mime, &text))
		dropped.data.emplace_back("text/plain", text.toStdString());
	Post(std::move(dropped));
}

}
