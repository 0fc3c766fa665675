#include "TestInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "Display.h"
#include "Screen.h"
#include "TextViewWidget.h"
#include "TestKeys.h"

namespace display::testing {

Qt::Key QtKey(Key key)
{
	switch (key) {
		case Key::Enter: return Qt::Key_Return;
		case Key::Escape: return Qt::Key_Escape;
		case Key::Tab: return Qt::Key_Tab;
		case Key::Backtab: return Qt::Key_Backtab;
		case Key::Space: return Qt::Key_Space;
		case Key::Backspace: return Qt::Key_Backspace;
		case Key::Delete: return Qt::Key_Delete;
		case Key::Left: return Qt::Key_Left;
		case Key::Right: return Qt::Key_Right;
		case Key::Up: return Qt::Key_Up;
		case Key::Down: return Qt::Key_Down;
		case Key::Home: return Qt::Key_Home;
		case Key::End: return Qt::Key_End;
		case Key::A: return Qt::Key_A;
		case Key::C: return Qt::Key_C;
		case Key::V: return Qt::Key_V;
		case Key::X: return Qt::Key_X;
		case Key::Z: return Qt::Key_Z;
	}
	return Qt::Key_unknown;
}

Qt::KeyboardModifiers QtModifiers(uint32 modifiers)
{
	Qt::KeyboardModifiers result;
	if (modifiers & kControl)
		result |= Qt::ControlModifier;
	if (modifiers & kShift)
		result |= Qt::ShiftModifier;
	return result;
}

namespace {

QWidget* ViewWidgetOf(uint32 view)
{
	return Screen::Get().Widget(view);
}

QWidget* WindowWidgetOf(uint32 window)
{
	return Screen::Get().Window(window);
}

void Activate(QWidget* window)
{
	window->activateWindow();
	QApplication::setActiveWindow(window);
}

// The part of a composite control that holds its text or takes typing.
QWidget* Editor(QWidget* widget)
{
	if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
		|| qobject_cast<QTextEdit*>(widget))
		return widget;
	if (auto* edit = widget->findChild<QPlainTextEdit*>())
		return edit;
	if (auto* edit = widget->findChild<QTextEdit*>())
		return edit;
	if (auto* edit = widget->findChild<QLineEdit*>())
		return edit;
	return widget;
}

uint32 IdOf(QWidget* widget);

}	// namespace

void OnMain(const std::function<void()>& fn)
{
	std::promise<void> done;
	std::future<void> finished = done.get_future();
	Post(RunOnDisplay{[&fn, &done] {
		fn();
		done.set_value();
	}});
	if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
		std::fprintf(stderr, "test input: the display did not answer within 60 s\n");
		std::abort();
	}
}

bool Click(uint32 view)
{
	bool clicked = false;
	OnMain([&] {
		QWidget* widget = ViewWidgetOf(view);
		if (widget == nullptr || !widget->isVisible())
			return;
		Activate(widget->window());
		QWidget* target = widget;
		if (auto* button = widget->findChild<QAbstractButton*>(); button != nullptr
			&& qobject_cast<QAbstractButton*>(widget) == nullptr)
			target = button;
		QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
		clicked = true;
	});
	return clicked;
}

bool Click(uint32 view, BPoint where)
{
	bool clicked = false;
	OnMain([&] {
		QWidget* widget = ViewWidgetOf(view);
		if (widget == nullptr || !widget->isVisible())
			return;
		Activate(widget->window());
		const QPoint point(int(where.x), int(where.y));
		QWidget* target = widget->childAt(point);
		if (target == nullptr)
			target = widget;
		QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(widget, point));
		clicked = true;
	});
	return clicked;
}

bool TypeText(uint32 view, const std::string& utf8)
{
	bool typed = false;
	OnMain([&] {
		QWidget* widget = ViewWidgetOf(view);
		if (widget == nullptr || !widget->isVisible())
			return;
		Activate(widget->window());
		QWidget* editor = Editor(widget);
		editor->setFocus(Qt::OtherFocusReason);
		QTest::keyClicks(editor, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
		typed = true;
	});
	return typed;
}

bool PressKey(uint32 window, Key key, uint32 modifiers)
{
	bool pressed = false;
	OnMain([&] {
		QWidget* top = WindowWidgetOf(window);
		if (top == nullptr || !top->isVisible())
			return;
		Activate(top);
		QWidget* target = QApplication::focusWidget();
		if (target == nullptr || target->window() != top)
			target = top;
		QTest::keyClick(target, QtKey(key), QtModifiers(modifiers));
		pressed = true;
	});
	return pressed;
}

uint32 FocusedView(uint32 window)
{
	uint32 id = 0;
	OnMain([&] {
		QWidget* top = WindowWidgetOf(window);
		QWidget* focus = QApplication::focusWidget();
		if (top == nullptr || focus == nullptr || focus->window() != top)
			return;
		for (QWidget* w = focus; w != nullptr && w != top; w = w->parentWidget()) {
			if (const uint32 found = IdOf(w); found != 0) {
				id = found;
				return;
			}
		}
	});
	return id;
}

namespace {

uint32 IdOf(QWidget* widget)
{
	const QVariant id = widget->property("vexomatViewId");
	return id.isValid() ? id.toUInt() : 0;
}

// The widget a drag at `where` goes to, and the point in it.
QWidget* DragTarget(uint32 window, BPoint where, QPoint* local)
{
	QWidget* top = WindowWidgetOf(window);
	if (top == nullptr || !top->isVisible())
		return nullptr;
	const QPoint point(int(where.x), int(where.y));
	QWidget* target = top->childAt(point);
	if (target == nullptr)
		target = top;
	while (target != nullptr && !target->acceptDrops())
		target = target->parentWidget();
	if (target != nullptr)
		*local = target->mapFrom(top, point);
	return target;
}

QMimeData* MimeOf(const std::vector<std::pair<std::string, std::string>>& data,
	QMimeData* mime)
{
	for (const auto& [type, bytes] : data) {
		mime->setData(QString::fromStdString(type),
			QByteArray(bytes.data(), qsizetype(bytes.size())));
	}
	return mime;
}

// Counts how often its data is read.
class CountingMimeData : public QMimeData {
public:
	mutable int reads = 0;

protected:
	QVariant retrieveData(const QString& type, QMetaType metaType) const override
	{
		reads++;
		return QMimeData::retrieveData(type, metaType);
	}
};

bool DropMime(uint32 window, BPoint where, QMimeData* mime)
{
	std::unique_ptr<QMimeData> owned(mime);
	QPoint local;
	QWidget* target = DragTarget(window, where, &local);
	if (target == nullptr)
		return false;
	QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
	QApplication::sendEvent(target, &enter);
	if (!enter.isAccepted())
		return false;
	QDragMoveEvent move(local, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
	QApplication::sendEvent(target, &move);
	QDropEvent drop(QPointF(local), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
	QApplication::sendEvent(target, &drop);
	return drop.isAccepted();
}

}	// namespace

bool Drop(uint32 window, BPoint where,
	const std::vector<std::pair<std::string, std::string>>& data)
{
	bool dropped = false;
	OnMain([&] { dropped = DropMime(window, where, MimeOf(data, new QMimeData)); });
	return dropped;
}

int DragOver(uint32 window, BPoint where,
	const std::vector<std::pair<std::string, std::string>>& data)
{
	int reads = -1;
	OnMain([&] {
		CountingMimeData mime;
		MimeOf(data, &mime);
		QPoint local;
		QWidget* target = DragTarget(window, where, &local);
		if (target == nullptr)
			return;
		QDragEnterEvent enter(local, Qt::CopyAction, &mime, Qt::LeftButton, {});
		QApplication::sendEvent(target, &enter);
		if (!enter.isAccepted())
			return;
		QDragMoveEvent move(local + QPoint(1, 0), Qt::CopyAction, &mime, Qt::LeftButton, {});
		QApplication::sendEvent(target, &move);
		QDragLeaveEvent leave;
		QApplication::sendEvent(target, &leave);
		reads = move.isAccepted() ? mime.reads : -1;
	});
	return reads;
}

bool DropText(uint32 window, BPoint where, const std::string& utf8)
{
	bool dropped = false;
	OnMain([&] {
		auto* mime = new QMimeData;
		mime->setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
		dropped = DropMime(window, where, mime);
	});
	return dropped;
}

bool CloseBox(uint32 window)
{
	bool closed = false;
	OnMain([&] {
		QWidget* top = WindowWidgetOf(window);
		if (top == nullptr || !top->isVisible())
			return;
		top->close();
		closed = true;
	});
	return closed;
}

bool Resize(uint32 window, int width, int height)
{
	bool resized = false;
	OnMain([&] {
		QWidget* top = WindowWidgetOf(window);
		if (top == nullptr)
			return;
		top->resize(width, height);
		resized = true;
	});
	return resized;
}

bool IsOnScreen(uint32 window)
{
	bool shown = false;
	OnMain([&] {
		QWidget* top = WindowWidgetOf(window);
		shown = top != nullptr && top->isVisible();
	});
	return shown;
}

BRect ScreenFrame(uint32 window)
{
	BRect frame;
	OnMain([&] {
		QWidget* top = WindowWidgetOf(window);
		if (top == nullptr)
			return;
		const QRect g = top->geometry();
		frame = BRect(g.x(), g.y(), g.x() + g.width() - 1, g.y() + g.height() - 1);
	});
	return frame;
}

std::string WindowTitle(uint32 window)
{
	std::string title;
	OnMain([&] {
		if (QWidget* top = WindowWidgetOf(window))
			title = top->windowTitle().toStdString();
	});
	return title;
}

std::string WidgetText(uint32 view)
{
	std::string text;
	OnMain([&] {
		QWidget* widget = ViewWidgetOf(view);
		if (widget == nullptr)
			return;
		QWidget* editor = Editor(widget);
		if (auto* edit = qobject_cast<QPlainTextEdit*>(editor)) {
			// A block that continues its line follows no line break.
			QString all;
			for (QTextBlock block = edit->document()->firstBlock(); block.isValid();
					block = block.next()) {
				if (block != edit->document()->firstBlock()
					&& block.userState() != kTextBlockContinuesLine)
					all += QLatin1Char('\n');
				all += block.text();
			}
			text = all.toStdString();
		}
		else if (auto* rich = qobject_cast<QTextEdit*>(editor))
			text = rich->toPlainText().toStdString();
		else if (auto* line = qobject_cast<QLineEdit*>(editor))
			text = line->displayText().toStdString();
		else if (auto* button = qobject_cast<QAbstractButton*>(widget))
			text = button->text().toStdString();
		else if (auto* combo = widget->findChild<QComboBox*>())
			text = combo->currentText().toStdString();
		else if (auto* label = qobject_cast<QLabel*>(widget))
			text = label->text().toStdString();
		else if (auto* inner = widget->findChild<QAbstractButton*>())
			text = inner->text().toStdString();
		else if (auto* innerLabel = widget->findChild<QLabel*>())
			text = innerLabel->text().toStdString();
		else
			text = widget->property("text").toString().toStdString();
	});
	return text;
}

BRect WidgetFrame(uint32 view)
{
	BRect frame;
	OnMain([&] {
		QWidget* widget = ViewWidgetOf(view);
		if (widget == nullptr)
			return;
		const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
		frame = BRect(origin.x(), origin.y(), origin.x() + widget->width() - 1,
			origin.y() + widget->height() - 1);
	});
	return frame;
}

bool IsWidgetVisible(uint32 view)
{
	bool visible = false;
	OnMain([&] {
		QWidget* widget = ViewWidgetOf(view);
		visible = widget != nullptr && widget->isVisible();
	});
	return visible;
}

int WidgetFontPixelSize(uint32 view)
{
	int size = 0;
	OnMain([&] {
		if (QWidget* widget = ViewWidgetOf(view)) {
			const QFont font = Editor(widget)->font();
			size = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF());
		}
	});
	return size;
}

bool Grab(uint32 window, const std::string& pngPath)
{
	bool saved = false;
	OnMain([&] {
		if (QWidget* top = WindowWidgetOf(window))
			saved = top->grab().save(QString::fromStdString(pngPath), "PNG");
	});
	return saved;
}

namespace {

std::mutex gPicturesMutex;
std::map<uint32, std::vector<const void*>> gPictures;

}	// namespace

void RecordPictures(uint32 view)
{
	{
		std::lock_guard lock(gPicturesMutex);
		gPictures[view];
	}
	OnMain([] {
		Screen::Get().SetPictureObserver([](uint32 target, const PixelBuffer* pixels) {
			std::lock_guard lock(gPicturesMutex);
			if (auto it = gPictures.find(target); it != gPictures.end())
				it->second.push_back(pixels);
		});
	});
}

std::vector<const void*> RecordedPictures(uint32 view)
{
	std::lock_guard lock(gPicturesMutex);
	auto it = gPictures.find(view);
	return it != gPictures.end() ? it->second : std::vector<const void*>();
}

std::vector<uint32> GrabView(uint32 view, int* width, int* height)
{
	std::vector<uint32> pixels;
	int w = 0, h = 0;
	OnMain([&] {
		QWidget* widget = ViewWidgetOf(view);
		if (widget == nullptr)
			return;
		QWidget* top = widget->window();
		const QRect area(widget->mapTo(top, QPoint(0, 0)), widget->size());
		const QImage image = top->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
		w = image.width();
		h = image.height();
		pixels.reserve(std::size_t(w) * std::size_t(h));
		for (int y = 0; y < h; y++) {
			const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
			for (int x = 0; x < w; x++)
				pixels.push_back(uint32(row[x]) & 0xffffffu);
		}
	});
	if (width != nullptr)
		*width = w;
	if (height != nullptr)
		*height = h;
	return pixels;
}

std::vector<uint32> WindowIcon(uint32 window, int side)
{
	std::vector<uint32> pixels;
	OnMain([&] {
		QWidget* top = WindowWidgetOf(window);
		if (top == nullptr || top->windowIcon().isNull())
			return;
		const QImage image = top->windowIcon().pixmap(QSize(side, side)).toImage()
			.convertToFormat(QImage::Format_ARGB32);
		if (image.width() != side || image.height() != side)
			return;
		for (int y = 0; y < side; y++) {
			const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
			pixels.insert(pixels.end(), row, row + side);
		}
	});
	return pixels;
}

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	for (;;) {
		if (pred())
			return true;
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		OnMain([] {});
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

}	// namespace display::testing

namespace display::testing {

namespace {

QComboBox* MenuOf(uint32 view)
{
	QWidget* widget = ViewWidgetOf(view);
	if (widget == nullptr)
		return nullptr;
	if (auto* combo = qobject_cast<QComboBox*>(widget))
		return combo;
	return widget->findChild<QComboBox*>();
}

}	// namespace

bool ChooseMenuItem(uint32 view, const std::string& label)
{
	int index = -1;
	OnMain([&] {
		QComboBox* menu = MenuOf(view);
		if (menu == nullptr || !menu->isVisible())
			return;
		index = menu->findText(QString::fromStdString(label), Qt::MatchExactly);
		if (index < 0)
			return;
		Activate(menu->window());
		QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
	});
	if (index < 0)
		return false;
	bool chosen = false;
	OnMain([&] {
		QComboBox* menu = MenuOf(view);
		if (menu == nullptr || menu->view() == nullptr || !menu->view()->isVisible())
			return;
		// In the open menu, the arrow keys move to the item and Return picks it.
		QAbstractItemView* list = menu->view();
		const int from = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
		for (int row = from; row < index; row++)
			QTest::keyClick(list, Qt::Key_Down);
		for (int row = from; row > index; row--)
			QTest::keyClick(list, Qt::Key_Up);
		QTest::keyClick(list, Qt::Key_Return);
		chosen = !list->isVisible();
	});
	return chosen;
}

bool IsExposed(uint32 window)
{
	bool exposed = false;
	OnMain([&] {
		QWidget* top = WindowWidgetOf(window);
		exposed = top != nullptr && top->isVisible() && top->windowHandle() != nullptr
			&& top->windowHandle()->isExposed();
	});
	return exposed;
}

std::vector<std::string> MenuItemLabels(uint32 view)
{
	std::vector<std::string> labels;
	OnMain([&] {
		if (QComboBox* menu = MenuOf(view)) {
			for (int i = 0; i < menu->count(); i++)
				labels.push_back(menu->itemText(i).toStdString());
		}
	});
	return labels;
}

std::string AccessibleName(uint32 view)
{
	std::string name;
	OnMain([&] {
		QWidget* widget = ViewWidgetOf(view);
		if (widget == nullptr)
			return;
		if (widget->focusProxy() != nullptr)
			widget = widget->focusProxy();
		QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
		if (face == nullptr)
			return;
		// A label names the control; a group box that labels it too is its context.
		for (const auto& [other, relation] : face->relations(QAccessible::Label)) {
			if (other != nullptr && other->role() == QAccessible::StaticText
				&& !other->text(QAccessible::Name).isEmpty()) {
				name = other->text(QAccessible::Name).toStdString();
				return;
			}
		}
		name = face->text(QAccessible::Name).toStdString();
	});
	return name;
}

}	// namespace display::testing
