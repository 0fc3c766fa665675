/*
 * Carries out display commands on Qt widgets and sends what the user does back as messages. Each
 * command's Apply finds its window or view by id in the one Screen, and a command whose target
 * cannot be found does nothing. A window must therefore be created before its views, and a parent
 * view before its children. In the other direction, WindowWidget's event handlers build a BMessage
 * and post it to the port of the window. Sizes differ by one between the two sides: a width of 99
 * covers 100 pixels.
 */
#include "Screen.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>

#include <AppDefs.h>
#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <LooperPort.h>

namespace display {

namespace {

// The B_NOT_ flags take buttons away, so a button is added when its flag is absent. A bordered
// window starts from a frameless set instead of the titled one.
Qt::WindowFlags WindowFlagsFor(uint32 type, uint32 flags)
{
	Qt::WindowFlags result = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
		| Qt::WindowSystemMenuHint;
	if (type == B_BORDERED_WINDOW)
		result = Qt::Window | Qt::FramelessWindowHint;
	if (!(flags & B_NOT_CLOSABLE))
		result |= Qt::WindowCloseButtonHint;
	if (!(flags & B_NOT_MINIMIZABLE))
		result |= Qt::WindowMinimizeButtonHint;
	// Maximizing also resizes, so either flag removes the button.
	if (!(flags & (B_NOT_ZOOMABLE | B_NOT_RESIZABLE)))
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
	// The empty test is needed because all_of is true for an empty list, which would reject every
	// drop of plain text. One URL that is not a local file is enough to go on to the formats.
	if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(),
			[](const QUrl& url) { return url.isLocalFile(); }))
		return false;
	// Tried in order, so the plain form wins when both are offered.
	for (const char* format : {"text/plain", "text/plain;charset=utf-8"}) {
		if (data.hasFormat(QString::fromLatin1(format))) {
			*text = data.data(QString::fromLatin1(format));
			return true;
		}
	}
	return false;
}

QImage ImageOf(const PixelBuffer& pixels)
{
	// Only B_RGBA32 keeps its alpha; with Format_RGB32 Qt ignores the fourth byte and draws every
	// pixel opaque.
	const QImage::Format format = pixels.ColorSpace() == B_RGBA32
		? QImage::Format_ARGB32 : QImage::Format_RGB32;
	// This QImage borrows the pixels without copying them, so the buffer must outlive the image.
	return QImage(pixels.Bits(), pixels.Width(), pixels.Height(), pixels.BytesPerRow(), format);
}

}

WindowWidget::WindowWidget(const WindowSpec& desc)
	:
	fId(desc.id),
	fFlags(desc.flags),
	fPort(desc.port)
{
	setWindowFlags(WindowFlagsFor(desc.type, desc.flags));
	setWindowTitle(QString::fromUtf8(desc.title.c_str()));
	setAcceptDrops(true);
	// The Screen owns the window through a unique_ptr, so Qt must not delete it on close as well.
	setAttribute(Qt::WA_DeleteOnClose, false);
	SetFrame(desc.frame);
	ApplySizeLimits(desc.minWidth, desc.maxWidth, desc.minHeight, desc.maxHeight);
}

void WindowWidget::Post(BMessage&& message)
{
	if (fPort != nullptr)
		fPort->Post(std::move(message), nullptr);
}

void WindowWidget::SetFrame(BRect frame)
{
	const QRect geometry = Screen::Geometry(frame);
	// Recorded before the geometry is set, so that the resize event this causes matches and is not
	// reported back as a change by the user.
	fModelSize = geometry.size();
	// The fixed size has to move first; otherwise setGeometry would be held to the old one.
	if (fFlags & B_NOT_RESIZABLE)
		setFixedSize(geometry.size());
	setGeometry(geometry);
}

void WindowWidget::ApplySizeLimits(float minWidth, float maxWidth, float minHeight,
	float maxHeight)
{
	// SetFrame has already fixed the size of such a window, and limits set here would undo that.
	if (fFlags & B_NOT_RESIZABLE)
		return;
	// A limit of 99 becomes 100 pixels. The maximum is also capped at the largest size Qt accepts
	// for a widget.
	setMinimumSize(int(minWidth) + 1, int(minHeight) + 1);
	setMaximumSize(std::min(int(maxWidth) + 1, QWIDGETSIZE_MAX),
		std::min(int(maxHeight) + 1, QWIDGETSIZE_MAX));
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
	// Only the platform closes windows: the close box asks the window.
	event->ignore();
	Post(BMessage(B_QUIT_REQUESTED));
}

void WindowWidget::resizeEvent(QResizeEvent* event)
{
	QWidget::resizeEvent(event);
	// Only sizes that differ from the last known one are posted, which filters out the echo of
	// SetFrame.
	if (event->size() == fModelSize)
		return;
	fModelSize = event->size();
	BMessage message(B_WINDOW_RESIZED);
	// The reverse of the step in ApplySizeLimits: 100 pixels are reported as 99.
	message.AddFloat("width", float(event->size().width() - 1));
	message.AddFloat("height", float(event->size().height() - 1));
	Post(std::move(message));
}

void WindowWidget::moveEvent(QMoveEvent* event)
{
	QWidget::moveEvent(event);
	BMessage message(B_WINDOW_MOVED);
	// geometry() leaves out the title bar and borders. Moves made by SetFrame are posted too, as
	// there is no filter like the one for sizes.
	message.AddFloat("x", float(geometry().x()));
	message.AddFloat("y", float(geometry().y()));
	Post(std::move(message));
}

void WindowWidget::changeEvent(QEvent* event)
{
	QWidget::changeEvent(event);
	// Qt sends this both on gaining and on losing activation, so the state is read from the
	// window.
	if (event->type() == QEvent::ActivationChange) {
		BMessage message(B_WINDOW_ACTIVATED);
		message.AddBool("active", isActiveWindow());
		Post(std::move(message));
	}
}

void WindowWidget::keyPressEvent(QKeyEvent* event)
{
	// A default view of 0 means there is none. The view is looked up by id at each key press, and
	// the cast gives null if it is gone or is not a button.
	if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && fDefaultView != 0) {
		if (auto* button = qobject_cast<QAbstractButton*>(Screen::Get().Widget(fDefaultView))) {
			if (button->isEnabled() && button->isVisible()) {
				// Takes the same path as a mouse click, so the control reports it in the usual
				// way. A disabled or hidden button leaves the key to QWidget.
				button->click();
				return;
			}
		}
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
	// Another program's drop on X11 comes with its data later, received aside.
	if (event->source() == nullptr && X11ReceiveDrop(this, event->position()))
		return;
	// One field per offered type, named by the MIME type, of type B_MIME_TYPE.
	const QMimeData* data = event->mimeData();
	BMessage message(B_SIMPLE_DATA);
	for (const QString& format : data->formats()) {
		const QByteArray name = format.toUtf8();
		// "text/plain" is left to DroppedText below, which decides whether the drop counts as
		// text. The HasData test keeps a format listed twice from adding a second value.
		if (name == "text/plain" || message.HasData(name.constData()))
			continue;
		const QByteArray bytes = data->data(format);
		message.AddData(name.constData(), B_MIME_TYPE, bytes.constData(), bytes.size());
	}
	QByteArray text;
	// A drop of local files thus carries its other formats but no "text/plain" field.
	if (DroppedText(*data, &text))
		message.AddData("text/plain", B_MIME_TYPE, text.constData(), text.size());
	// The drop point is relative to the window widget, not to the view under the pointer.
	message.AddFloat("x", float(event->position().x()));
	message.AddFloat("y", float(event->position().y()));
	Post(std::move(message));
}

ViewWidget::ViewWidget(const ViewSpec& desc, QWidget* parent)
	:
	QWidget(parent),
	fViewColor(desc.viewColor),
	fHasViewColor(desc.hasViewColor),
	fPixels(desc.bitmap),
	fOptions(desc.bitmapOptions)
{
}

void ViewWidget::SetColors(rgb_color viewColor, bool hasViewColor)
{
	fViewColor = viewColor;
	fHasViewColor = hasViewColor;
	update();
}

void ViewWidget::SetBitmap(std::shared_ptr<const PixelBuffer> pixels, uint32 options)
{
	// Sharing the buffer keeps the pixels alive for as long as this widget may paint them.
	// update() only schedules the repaint.
	fPixels = std::move(pixels);
	fOptions = options;
	update();
}

void ViewWidget::paintEvent(QPaintEvent*)
{
	QPainter painter(this);
	// The color goes first, so the bitmap lies on top of it and shows it through transparent
	// pixels.
	if (fHasViewColor)
		painter.fillRect(rect(), Screen::Color(fViewColor));
	if (fPixels == nullptr || fPixels->Bits() == nullptr)
		return;
	const QImage image = ImageOf(*fPixels);
	// Tiling repeats the bitmap over the whole view. Otherwise it is drawn once, unscaled, from
	// the top left corner.
	if (fOptions & B_TILE_BITMAP)
		painter.drawTiledPixmap(rect(), QPixmap::fromImage(image));
	else
		painter.drawImage(QPoint(0, 0), image);
}

Screen& Screen::Get()
{
	static Screen screen;
	return screen;
}

void Screen::AddWindow(std::unique_ptr<WindowWidget> window)
{
	// Read before the move below, which leaves `window` null.
	const uint32 id = window->Id();
	fWindows[id] = std::move(window);
}

WindowWidget* Screen::Window(uint32 id) const
{
	auto it = fWindows.find(id);
	return it == fWindows.end() ? nullptr : it->second.get();
}

void Screen::DestroyWindow(uint32 id)
{
	// Deletes the window widget, and with it the view widgets that are its Qt children.
	fWindows.erase(id);
}

void Screen::DestroyAll()
{
	fWindows.clear();
	fViews.clear();
}

void Screen::NoteShown(uint32 window)
{
	// Only the first window ever shown is kept; 0 means none yet.
	if (fFirstShown == 0)
		fFirstShown = window;
}

// Takes over the widget: it either gets a parent, which then owns it, or is deleted here. A parent
// id of 0 puts the view directly in the window.
void Screen::AddView(const ViewSpec& desc, QWidget* widget)
{
	QWidget* parent = desc.parent != 0 ? Widget(desc.parent) : Window(desc.window);
	if (parent == nullptr) {
		delete widget;
		return;
	}
	widget->setParent(parent);
	widget->setObjectName(QString::fromUtf8(desc.name.c_str()));
	// Lets the focus and tests name the view a widget belongs to.
	widget->setProperty("vexomatViewId", uint(desc.id));
	widget->setGeometry(Geometry(desc.frame));
	// A ViewWidget paints its own background from the colors it was built with; other widgets get
	// theirs through the palette.
	if (dynamic_cast<ViewWidget*>(widget) == nullptr)
		ApplyViewColor(widget, desc.viewColor, desc.hasViewColor);
	QFont font = widget->font();
	// Rounds to the nearest pixel, so 12.5 gives 13. Qt refuses a pixel size of 0 or less, hence
	// the minimum of 1.
	font.setPixelSize(std::max(1, int(desc.fontSize + 0.5f)));
	widget->setFont(font);
	// Must follow setParent, which hides the widget. A child added to a window already on screen
	// also stays hidden until told otherwise.
	widget->setVisible(!desc.hidden);
	fViews[desc.id] = widget;
}

QWidget* Screen::Widget(uint32 view) const
{
	auto it = fViews.find(view);
	return it == fViews.end() ? nullptr : it->second.data();
}

void Screen::RemoveView(uint32 view)
{
	auto it = fViews.find(view);
	if (it == fViews.end())
		return;
	// Child widgets are deleted along with it.
	delete it->second.data();
	fViews.erase(it);
}

void Screen::PostToWindow(uint32 window, BMessage&& message)
{
	// A message for a window that no longer exists is dropped.
	if (WindowWidget* widget = Window(window))
		widget->Post(std::move(message));
}

QRect Screen::Geometry(BRect frame)
{
	// Fractions of the position are cut, not rounded: a left edge of 10.7 lands on 10.
	return QRect(int(frame.left), int(frame.top), frame.PixelWidth(), frame.PixelHeight());
}

QColor Screen::Color(rgb_color color)
{
	return QColor(color.red, color.green, color.blue, color.alpha);
}

void Screen::ApplyViewColor(QWidget* widget, rgb_color color, bool hasViewColor)
{
	if (!hasViewColor) {
		// With no fill of its own, the widget lets its parent's background show through.
		widget->setAutoFillBackground(false);
		return;
	}
	QPalette palette = widget->palette();
	palette.setColor(QPalette::Window, Color(color));
	widget->setPalette(palette);
	widget->setAutoFillBackground(true);
}

Command::~Command() = default;

void CreateWindow::Apply(Screen& screen)
{
	auto window = std::make_unique<WindowWidget>(desc);
	// The window exists on the window system from now on, hidden, so that its
	// properties (workspace, title) are set before it is first mapped.
	window->winId();
	screen.AddWindow(std::move(window));
}

void ShowWindow::Apply(Screen& screen)
{
	WindowWidget* widget = screen.Window(window);
	if (widget == nullptr)
		return;
	if (show) {
		widget->show();
		// Repeated shows are harmless, since NoteShown keeps the first window only.
		screen.NoteShown(window);
	} else {
		widget->hide();
	}
}

void DestroyWindow::Apply(Screen& screen)
{
	screen.DestroyWindow(window);
}

void SetWindowTitle::Apply(Screen& screen)
{
	if (WindowWidget* widget = screen.Window(window))
		widget->setWindowTitle(QString::fromUtf8(title.c_str()));
}

void SetWindowFrame::Apply(Screen& screen)
{
	if (WindowWidget* widget = screen.Window(window))
		widget->SetFrame(frame);
}

void SetSizeLimits::Apply(Screen& screen)
{
	if (WindowWidget* widget = screen.Window(window))
		widget->ApplySizeLimits(minWidth, maxWidth, minHeight, maxHeight);
}

void SetWorkspaces::Apply(Screen& screen)
{
	if (WindowWidget* widget = screen.Window(window))
		X11SetWorkspaces(widget, workspaces);
}

void ActivateWindow::Apply(Screen& screen)
{
	WindowWidget* widget = screen.Window(window);
	// A hidden window is left hidden. A minimized one still counts as visible to Qt, so it passes
	// and is restored next.
	if (widget == nullptr || !widget->isVisible())
		return;
	if (widget->isMinimized())
		widget->showNormal();
	widget->raise();
	widget->activateWindow();
}

void SetDefaultView::Apply(Screen& screen)
{
	if (WindowWidget* widget = screen.Window(window))
		widget->SetDefaultView(view);
}

void CreateView::Apply(Screen& screen)
{
	// Created without a parent because AddView finds it, or deletes the view if there is none.
	screen.AddView(desc, new ViewWidget(desc, nullptr));
}

void RemoveView::Apply(Screen& screen)
{
	screen.RemoveView(view);
}

void SetViewFrame::Apply(Screen& screen)
{
	if (QWidget* widget = screen.Widget(view))
		widget->setGeometry(Screen::Geometry(frame));
}

void SetViewColors::Apply(Screen& screen)
{
	QWidget* widget = screen.Widget(view);
	if (widget == nullptr)
		return;
	// A plain view uses only the view color; the high color matters just to the Qt controls below.
	if (auto* plain = dynamic_cast<ViewWidget*>(widget)) {
		plain->SetColors(viewColor, hasViewColor);
		return;
	}
	Screen::ApplyViewColor(widget, viewColor, hasViewColor);
	QPalette palette = widget->palette();
	// Qt widgets take their text color from different palette roles, labels from WindowText and
	// entry fields from Text, so both are set.
	palette.setColor(QPalette::WindowText, Screen::Color(high));
	palette.setColor(QPalette::Text, Screen::Color(high));
	widget->setPalette(palette);
}

void SetViewFontSize::Apply(Screen& screen)
{
	if (QWidget* widget = screen.Widget(view)) {
		QFont font = widget->font();
		font.setPixelSize(std::max(1, int(size + 0.5f)));
		widget->setFont(font);
	}
}

void SetViewBitmap::Apply(Screen& screen)
{
	// Only plain views can show a bitmap; for any other widget the command does nothing.
	if (auto* plain = dynamic_cast<ViewWidget*>(screen.Widget(view))) {
		plain->SetBitmap(pixels, options);
		screen.NotePicture(view, pixels.get());
	}
}

void InvalidateView::Apply(Screen& screen)
{
	if (QWidget* widget = screen.Widget(view))
		widget->update();
}

void ShowView::Apply(Screen& screen)
{
	if (QWidget* widget = screen.Widget(view))
		widget->setVisible(show);
}

void FocusView::Apply(Screen& screen)
{
	// In a window that is not active, Qt remembers the choice and gives the focus once the window
	// is activated.
	if (QWidget* widget = screen.Widget(view))
		widget->setFocus(Qt::OtherFocusReason);
}

}
