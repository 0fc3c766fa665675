/*
 * Plays a user's input to the display's widgets and reads back what they show. A call looks its
 * window or view up by id on the main thread, does its work there and hands a plain value back to
 * the waiting test thread. Input is sent straight to the widgets as Qt events, so their handlers
 * have run by the time the call returns. Clicks and keys need a visible window, which is activated
 * first. The one state kept between calls is the list of recorded pictures, guarded by a mutex.
 */
#include "TestInput.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Ask.h"
#include "Display.h"
#include "TestKeys.h"

namespace display::testing {

namespace {

// activateWindow() only asks the window system, which may answer later; setActiveWindow() makes Qt
// treat the window as active at once, so that focus can be set and read right after.
void Activate(QWidget* window)
{
	window->activateWindow();
	QApplication::setActiveWindow(window);
}

}	// namespace

void OnMain(const std::function<void()>& fn)
{
	// The posted task holds fn and done by reference, both owned by the waiting caller.
	// set_value() comes after fn(), so whatever fn wrote is complete when the wait ends.
	std::promise<void> done;
	std::future<void> finished = done.get_future();
	Post(RunOnDisplay{[&fn, &done] {
		fn();
		done.set_value();
	}});
	// A timeout must not return: the task could still run later and write into a stack frame that
	// is gone.
	if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
		std::fprintf(stderr, "test input: the display did not answer within 60 s\n");
		std::abort();
	}
}

void NoTestFace(uint32 view)
{
	std::fprintf(stderr, "test input: the widget of view %u offers no test face\n",
		unsigned(view));
	std::abort();
}

bool Click(uint32 view)
{
	return AskView(view, false, [](QWidget& widget, TestFace&) {
		if (!widget.isVisible())
			return false;
		Activate(widget.window());
		// Sent to the view's own widget, even where a child covers its centre; the overload with a
		// point looks for the child.
		QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
		return true;
	});
}

bool Click(uint32 view, BPoint where)
{
	return AskView(view, false, [where](QWidget& widget, TestFace&) {
		if (!widget.isVisible())
			return false;
		Activate(widget.window());
		const QPoint point(int(where.x), int(where.y));
		// The point is in the view's coordinates, fractions cut off. With a child at (30, 10), a
		// click at (35.8, 12) reaches that child as (5, 2). Where no child lies, the view's widget
		// takes the click.
		QWidget* target = widget.childAt(point);
		if (target == nullptr)
			target = &widget;
		QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&widget, point));
		return true;
	});
}

bool TypeText(uint32 view, const std::string& utf8)
{
	return AskView(view, false, [&utf8](QWidget& widget, TestFace& face) {
		if (!widget.isVisible())
			return false;
		Activate(widget.window());
		QWidget* editor = face.Editor();
		// The reason matters: a QLineEdit that gets the focus by Tab selects its text, and typing
		// would replace it.
		editor->setFocus(Qt::OtherFocusReason);
		QTest::keyClicks(editor, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
		return true;
	});
}

bool PressKey(uint32 window, Key key, uint32 modifiers)
{
	return AskWindow(window, false, [key, modifiers](QWidget& top) {
		if (!top.isVisible())
			return false;
		Activate(&top);
		// The focus widget is the application's, so it may lie in another window or be null; the
		// key then goes to the window itself.
		QWidget* target = QApplication::focusWidget();
		if (target == nullptr || target->window() != &top)
			target = &top;
		QTest::keyClick(target, QtKey(key), QtModifiers(modifiers));
		return true;
	});
}

uint32 FocusedView(uint32 window)
{
	return AskWindow(window, uint32(0), [](QWidget& top) {
		QWidget* focus = QApplication::focusWidget();
		if (focus == nullptr || focus->window() != &top)
			return uint32(0);
		// The focus often sits in an inner widget without an id, so the climb takes the nearest
		// ancestor that has one. It stops below the window; 0 means that no view was found.
		for (QWidget* w = focus; w != nullptr && w != &top; w = w->parentWidget()) {
			if (const uint32 found = TestViewIdOf(w); found != 0)
				return found;
		}
		return uint32(0);
	});
}

namespace {

// The widget a drag at `where` goes to, and the point in it.
QWidget* DragTarget(uint32 window, BPoint where, QPoint* local)
{
	QWidget* top = TestWindowWidget(window);
	if (top == nullptr || !top->isVisible())
		return nullptr;
	const QPoint point(int(where.x), int(where.y));
	QWidget* target = top->childAt(point);
	if (target == nullptr)
		target = top;
	// The child under the point may not take drops; the nearest ancestor that does gets the drag.
	// When none does, the result is null and *local stays unset.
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
		// The size is passed along, so bytes with zeros in them arrive whole. A type listed twice
		// keeps its last data.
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
		// QMimeData's getters, such as data() and text(), fetch through here; asking hasFormat()
		// does not count as a read.
		reads++;
		return QMimeData::retrieveData(type, metaType);
	}
};

bool DropMime(uint32 window, BPoint where, QMimeData* mime)
{
	// Takes ownership, so mime is freed on each way out. The events only point to it: a target
	// must copy what it wants to keep while it handles the drop.
	std::unique_ptr<QMimeData> owned(mime);
	QPoint local;
	QWidget* target = DragTarget(window, where, &local);
	if (target == nullptr)
		return false;
	// The enter event has to come first and be accepted, since Qt delivers the move and the drop
	// to the widget that accepted it.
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
	return Ask([&] { return DropMime(window, where, MimeOf(data, new QMimeData)); });
}

// Answers how often the target read the data during a drag that ends without a drop. 0 means that
// it accepted without reading; -1 means no target, or a refused enter or move.
int DragOver(uint32 window, BPoint where,
	const std::vector<std::pair<std::string, std::string>>& data)
{
	return Ask([&] {
		CountingMimeData mime;
		MimeOf(data, &mime);
		QPoint local;
		QWidget* target = DragTarget(window, where, &local);
		if (target == nullptr)
			return -1;
		QDragEnterEvent enter(local, Qt::CopyAction, &mime, Qt::LeftButton, {});
		QApplication::sendEvent(target, &enter);
		if (!enter.isAccepted())
			return -1;
		QDragMoveEvent move(local + QPoint(1, 0), Qt::CopyAction, &mime, Qt::LeftButton, {});
		QApplication::sendEvent(target, &move);
		// The leave ends the drag for the target. Reads made while handling it are counted too, as
		// the count is taken afterwards.
		QDragLeaveEvent leave;
		QApplication::sendEvent(target, &leave);
		return move.isAccepted() ? mime.reads : -1;
	});
}

bool DropText(uint32 window, BPoint where, const std::string& utf8)
{
	return Ask([&] {
		auto* mime = new QMimeData;
		mime->setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
		return DropMime(window, where, mime);
	});
}

bool CloseBox(uint32 window)
{
	return AskWindow(window, false, [](QWidget& top) {
		if (!top.isVisible())
			return false;
		// The window gets a close event and may refuse it, so true means only that closing was
		// asked for.
		top.close();
		return true;
	});
}

bool Resize(uint32 window, int width, int height)
{
	return AskWindow(window, false, [width, height](QWidget& top) {
		top.resize(width, height);
		return true;
	});
}

bool IsOnScreen(uint32 window)
{
	return AskWindow(window, false, [](QWidget& top) { return top.isVisible(); });
}

BRect ScreenFrame(uint32 window)
{
	return AskWindow(window, BRect(), [](QWidget& top) {
		const QRect g = top.geometry();
		// A BRect's right and bottom are the last pixels inside it: x 100 and width 50 give 149.
		// geometry() leaves out the window manager's frame.
		return BRect(g.x(), g.y(), g.x() + g.width() - 1, g.y() + g.height() - 1);
	});
}

std::string WindowTitle(uint32 window)
{
	return AskWindow(window, std::string(),
		[](QWidget& top) { return top.windowTitle().toStdString(); });
}

std::string WidgetText(uint32 view)
{
	return AskView(view, std::string(),
		[](QWidget&, TestFace& face) { return face.ShownText().toStdString(); });
}

BRect WidgetFrame(uint32 view)
{
	return AskView(view, BRect(), [](QWidget& widget, TestFace&) {
		// In the window's coordinates, not the parent's, however deep the widget is nested.
		const QPoint origin = widget.mapTo(widget.window(), QPoint(0, 0));
		return BRect(origin.x(), origin.y(), origin.x() + widget.width() - 1,
			origin.y() + widget.height() - 1);
	});
}

bool IsWidgetVisible(uint32 view)
{
	return AskView(view, false, [](QWidget& widget, TestFace&) { return widget.isVisible(); });
}

int WidgetFontPixelSize(uint32 view)
{
	return AskView(view, 0, [](QWidget&, TestFace& face) {
		const QFont font = face.Editor()->font();
		// pixelSize() is -1 for a font set in points; the point size is returned then, cut to a
		// whole number, 10.5 as 10.
		return font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF());
	});
}

bool Grab(uint32 window, const std::string& pngPath)
{
	return AskWindow(window, false, [&pngPath](QWidget& top) {
		// Renders the widgets anew instead of copying the screen, so other windows on top do not
		// show. False also when the file cannot be written.
		return top.grab().save(QString::fromStdString(pngPath), "PNG");
	});
}

namespace {

std::mutex gPicturesMutex;
// An entry, even an empty one, marks its view as recorded. The pointers serve for comparison only:
// their buffers may be gone, and a later buffer may get the same address.
std::map<uint32, std::vector<const void*>> gPictures;

}	// namespace

void RecordPictures(uint32 view)
{
	{
		// Creates the empty entry, or keeps the pictures of an earlier call. The lock ends before
		// OnMain: an observer waiting for it on the main thread would otherwise keep the task from
		// running.
		std::lock_guard lock(gPicturesMutex);
		gPictures[view];
	}
	OnMain([] {
		SetTestPictureObserver([](uint32 target, const PixelBuffer* pixels) {
			std::lock_guard lock(gPicturesMutex);
			if (auto it = gPictures.find(target); it != gPictures.end())
				it->second.push_back(pixels);
		});
	});
}

std::vector<const void*> RecordedPictures(uint32 view)
{
	std::lock_guard lock(gPicturesMutex);
	// find() and not [], which would add the view to the recorded ones.
	auto it = gPictures.find(view);
	return it != gPictures.end() ? it->second : std::vector<const void*>();
}

namespace {

// Pixels as 0xRRGGBB (or 0xAARRGGBB with alpha), rows from the top.
std::vector<uint32> PixelsOf(const QImage& image, uint32 mask)
{
	std::vector<uint32> pixels;
	pixels.reserve(std::size_t(image.width()) * std::size_t(image.height()));
	for (int y = 0; y < image.height(); y++) {
		// Reads rows as QRgb, so the image must be in a 32-bit format; callers convert first. The
		// mask 0xffffff turns 0xff336699 into 0x336699. A null image has no rows and gives an
		// empty vector.
		const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
		for (int x = 0; x < image.width(); x++)
			pixels.push_back(uint32(row[x]) & mask);
	}
	return pixels;
}

}	// namespace

std::vector<uint32> GrabView(uint32 view, int* width, int* height)
{
	const QImage image = AskView(view, QImage(), [](QWidget& widget, TestFace&) {
		QWidget* top = widget.window();
		// Grabs the view's area out of the window, so that backgrounds behind it and widgets over
		// it are in the picture. On a scaled screen the image is larger than the widget: 100 wide
		// becomes 200 at scale 2.
		const QRect area(widget.mapTo(top, QPoint(0, 0)), widget.size());
		return top->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
	});
	if (width != nullptr)
		*width = image.width();
	if (height != nullptr)
		*height = image.height();
	return PixelsOf(image, 0xffffffu);
}

std::vector<uint32> WindowIcon(uint32 window, int side)
{
	const QImage image = AskWindow(window, QImage(), [side](QWidget& top) {
		if (top.windowIcon().isNull())
			return QImage();
		return top.windowIcon().pixmap(QSize(side, side)).toImage()
			.convertToFormat(QImage::Format_ARGB32);
	});
	// QIcon does not enlarge: an icon with only a 32 pixel picture, asked for 64, gives 32, and
	// the answer is empty.
	if (image.width() != side || image.height() != side)
		return {};
	return PixelsOf(image, 0xffffffffu);
}

}	// namespace display::testing

namespace display::testing {

namespace {

// Clicks the field's menu open; the index of the item with this label, -1 when
// the field or the item is not on screen.
int OpenMenuAt(uint32 view, const std::string& label)
{
	return AskView(view, -1, [&label](QWidget&, TestFace& face) {
		QComboBox* menu = face.Menu();
		if (menu == nullptr || !menu->isVisible())
			return -1;
		// Looked up before the click, so an unknown label leaves the menu closed.
		const int index = menu->findText(QString::fromStdString(label), Qt::MatchExactly);
		if (index < 0)
			return -1;
		Activate(menu->window());
		QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
		return index;
	});
}

}	// namespace

bool ChooseMenuItem(uint32 view, const std::string& label)
{
	// Opening and choosing are two separate tasks, which lets the main thread handle other events
	// in between. The index is carried over, so the items must not change meanwhile.
	const int index = OpenMenuAt(view, label);
	if (index < 0)
		return false;
	return AskView(view, false, [index](QWidget&, TestFace& face) {
		QComboBox* menu = face.Menu();
		if (menu == nullptr || menu->view() == nullptr || !menu->view()->isVisible())
			return false;
		// In the open menu, the arrow keys move to the item and Return picks it.
		QAbstractItemView* list = menu->view();
		// At most one of the loops runs. From row 4 to 1 takes three Ups; with no current row,
		// counting from -1, item 2 takes three Downs, the first landing on row 0.
		const int from = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
		for (int row = from; row < index; row++)
			QTest::keyClick(list, Qt::Key_Down);
		for (int row = from; row > index; row--)
			QTest::keyClick(list, Qt::Key_Up);
		QTest::keyClick(list, Qt::Key_Return);
		// A list that has closed shows that Return was taken.
		return !list->isVisible();
	});
}

bool IsExposed(uint32 window)
{
	return AskWindow(window, false, [](QWidget& top) {
		// isVisible() is Qt's own state; isExposed() follows what the window system reports. The
		// handle is null until the native window exists.
		return top.isVisible() && top.windowHandle() != nullptr
			&& top.windowHandle()->isExposed();
	});
}

std::vector<std::string> MenuItemLabels(uint32 view)
{
	return AskView(view, std::vector<std::string>(), [](QWidget&, TestFace& face) {
		std::vector<std::string> labels;
		// Unlike OpenMenuAt, this reads the items of a hidden menu too.
		if (QComboBox* menu = face.Menu()) {
			for (int i = 0; i < menu->count(); i++)
				labels.push_back(menu->itemText(i).toStdString());
		}
		return labels;
	});
}

std::string AccessibleName(uint32 view)
{
	return AskView(view, std::string(), [](QWidget& widget, TestFace&) {
		// A view that passes its focus on is judged by the widget that receives it, since that is
		// where a screen reader lands.
		QWidget* named = widget.focusProxy() != nullptr ? widget.focusProxy() : &widget;
		QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(named);
		if (iface == nullptr)
			return std::string();
		// A label names the control; a group box that labels it too is its context.
		for (const auto& [other, relation] : iface->relations(QAccessible::Label)) {
			if (other != nullptr && other->role() == QAccessible::StaticText
				&& !other->text(QAccessible::Name).isEmpty())
				return other->text(QAccessible::Name).toStdString();
		}
		return iface->text(QAccessible::Name).toStdString();
	});
}

}	// namespace display::testing
