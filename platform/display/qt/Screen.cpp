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

#include <PixelBuffer.h>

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

QImage ImageOf(const PixelBuffer& pixels)
{
	const QImage::Format format = pixels.ColorSpace() == B_RGBA32
		? QImage::Format_ARGB32 : QImage::Format_RGB32;
	return QImage(pixels.Bits(), pixels.Width(), pixels.Height(), pixels.BytesPerRow(), format);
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
	const QRect geometry = Screen::Geometry(frame);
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

void WindowWidget::changeEvent(QEvent* event)
{
	QWidget::changeEvent(event);
	if (event->type() == QEvent::ActivationChange) {
		Post(WindowActivated{isActiveWindow()});
	} else if (event->type() == QEvent::WindowStateChange && isMinimized() != fMinimized) {
		fMinimized = isMinimized();
		Post(WindowMinimized{fMinimized});
	}
}

void WindowWidget::paintEvent(QPaintEvent* event)
{
	QWidget::paintEvent(event);
	NoteFirstFramePainted();
}

void WindowWidget::keyPressEvent(QKeyEvent* event)
{
	if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && fDefaultView != 0) {
		if (auto* button = qobject_cast<QAbstractButton*>(Screen::Get().Widget(fDefaultView))) {
			if (button->isEnabled() && button->isVisible()) {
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
	// Each offered type once, by its MIME type.
	const QMimeData* data = event->mimeData();
	Dropped dropped{{}, float(event->position().x()), float(event->position().y())};
	for (const QString& format : data->formats()) {
		const std::string name = format.toStdString();
		if (name == "text/plain" || std::any_of(dropped.data.begin(), dropped.data.end(),
				[&name](const auto& offered) { return offered.first == name; }))
			continue;
		const QByteArray bytes = data->data(format);
		dropped.data.emplace_back(name, bytes.toStdString());
	}
	QByteArray text;
	if (DroppedText(*data, &text))
		dropped.data.emplace_back("text/plain", text.toStdString());
	Post(std::move(dropped));
}

ViewWidget::ViewWidget(const ViewSpec& desc, QWidget* parent)
	:
	QWidget(parent),
	fViewColor(desc.viewColor),
	fHasViewColor(desc.hasViewColor),
	fPixels(desc.bitmap),
	fTiled(desc.tileBitmap)
{
}

void ViewWidget::SetColors(rgb_color viewColor, bool hasViewColor)
{
	fViewColor = viewColor;
	fHasViewColor = hasViewColor;
	update();
}

void ViewWidget::SetBitmap(std::shared_ptr<const PixelBuffer> pixels, bool tiled)
{
	fPixels = std::move(pixels);
	fTiled = tiled;
	update();
}

QAccessible::Role ViewWidget::AccessibleRole(QAccessible::Role qtRole) const
{
	return fPixels != nullptr && fPixels->Bits() != nullptr ? QAccessible::Graphic : qtRole;
}

void ViewWidget::paintEvent(QPaintEvent*)
{
	QPainter painter(this);
	if (fHasViewColor)
		painter.fillRect(rect(), Screen::Color(fViewColor));
	if (fPixels == nullptr || fPixels->Bits() == nullptr)
		return;
	const QImage image = ImageOf(*fPixels);
	if (fTiled)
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
	const uint32 id = window->Id();
	fWindows[id] = std::move(window);
}

WindowWidget* Screen::Window(uint32 id) const
{
	auto it = fWindows.find(id);
	return it == fWindows.end() ? nullptr : it->second.get();
}

// A window leaves the table before it is deleted: its widgets may still report
// input while they go (a field that loses the focus), and that input must find
// no window instead of one half destroyed.
void Screen::DestroyWindow(uint32 id)
{
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	const std::unique_ptr<WindowWidget> window = std::move(it->second);
	fWindows.erase(it);
}

void Screen::DestroyAll()
{
	auto windows = std::move(fWindows);
	fWindows.clear();
	windows.clear();
	fViews.clear();
}

void Screen::NoteShown(uint32 window)
{
	if (fFirstShown == 0)
		fFirstShown = window;
}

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
	if (dynamic_cast<ViewWidget*>(widget) == nullptr)
		ApplyViewColor(widget, desc.viewColor, desc.hasViewColor);
	QFont font = widget->font();
	font.setPixelSize(std::max(1, int(desc.fontSize + 0.5f)));
	widget->setFont(font);
	widget->setVisible(!desc.hidden);
	if (!desc.accessibleName.empty())
		widget->setAccessibleName(QString::fromUtf8(desc.accessibleName.c_str()));
	if (!desc.accessibleDescription.empty())
		widget->setAccessibleDescription(QString::fromUtf8(desc.accessibleDescription.c_str()));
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
	delete it->second.data();
	fViews.erase(it);
}

void Screen::PostToWindow(uint32 window, Input input)
{
	if (WindowWidget* widget = Window(window))
		widget->Post(std::move(input));
}

QRect Screen::Geometry(BRect frame)
{
	return QRect(int(frame.left), int(frame.top), frame.PixelWidth(), frame.PixelHeight());
}

QColor Screen::Color(rgb_color color)
{
	return QColor(color.red, color.green, color.blue, color.alpha);
}

void Screen::ApplyViewColor(QWidget* widget, rgb_color color, bool hasViewColor)
{
	if (!hasViewColor) {
		widget->setAutoFillBackground(false);
		return;
	}
	QPalette palette = widget->palette();
	palette.setColor(QPalette::Window, Color(color));
	widget->setPalette(palette);
	widget->setAutoFillBackground(true);
}

void Apply(Screen& screen, const CreateWindow& command)
{
	// Its native window comes with its first show (or with the first setting that
	// needs it, such as its workspace), so a window that stays hidden costs none.
	screen.AddWindow(std::make_unique<WindowWidget>(command.desc));
}

void Apply(Screen& screen, const ShowWindow& command)
{
	WindowWidget* widget = screen.Window(command.window);
	if (widget == nullptr)
		return;
	if (command.show) {
		// A minimized window comes back as it was before, maximized or not.
		if (widget->isMinimized())
			widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
		widget->show();
		screen.NoteShown(command.window);
	} else {
		widget->hide();
	}
}

void Apply(Screen& screen, const DestroyWindow& command)
{
	screen.DestroyWindow(command.window);
}

void Apply(Screen& screen, const SetWindowTitle& command)
{
	if (WindowWidget* widget = screen.Window(command.window))
		widget->setWindowTitle(QString::fromUtf8(command.title.c_str()));
}

void Apply(Screen& screen, const SetWindowFrame& command)
{
	if (WindowWidget* widget = screen.Window(command.window))
		widget->SetFrame(command.frame);
}

void Apply(Screen& screen, const SetSizeLimits& command)
{
	if (WindowWidget* widget = screen.Window(command.window))
		widget->ApplySizeLimits(command.minWidth, command.maxWidth, command.minHeight,
			command.maxHeight);
}

void Apply(Screen& screen, const SetWorkspaces& command)
{
	if (WindowWidget* widget = screen.Window(command.window))
		X11SetWorkspaces(widget, command.workspaces);
}

void Apply(Screen& screen, const ActivateWindow& command)
{
	WindowWidget* widget = screen.Window(command.window);
	if (widget == nullptr || !widget->isVisible())
		return;
	if (widget->isMinimized())
		widget->showNormal();
	widget->raise();
	widget->activateWindow();
}

void Apply(Screen& screen, const SetDefaultView& command)
{
	if (WindowWidget* widget = screen.Window(command.window))
		widget->SetDefaultView(command.view);
}

void Apply(Screen& screen, const CreateView& command)
{
	screen.AddView(command.desc, new ViewWidget(command.desc, nullptr));
}

void Apply(Screen& screen, const RemoveView& command)
{
	screen.RemoveView(command.view);
}

void Apply(Screen& screen, const SetViewFrame& command)
{
	if (QWidget* widget = screen.Widget(command.view))
		widget->setGeometry(Screen::Geometry(command.frame));
}

void Apply(Screen& screen, const SetViewColors& command)
{
	QWidget* widget = screen.Widget(command.view);
	if (widget == nullptr)
		return;
	if (auto* plain = dynamic_cast<ViewWidget*>(widget)) {
		plain->SetColors(command.viewColor, command.hasViewColor);
		return;
	}
	Screen::ApplyViewColor(widget, command.viewColor, command.hasViewColor);
	QPalette palette = widget->palette();
	palette.setColor(QPalette::WindowText, Screen::Color(command.high));
	palette.setColor(QPalette::Text, Screen::Color(command.high));
	widget->setPalette(palette);
}

void Apply(Screen& screen, const SetViewFontSize& command)
{
	if (QWidget* widget = screen.Widget(command.view)) {
		QFont font = widget->font();
		font.setPixelSize(std::max(1, int(command.size + 0.5f)));
		widget->setFont(font);
	}
}

void Apply(Screen& screen, const SetViewBitmap& command)
{
	if (auto* plain = dynamic_cast<ViewWidget*>(screen.Widget(command.view))) {
		plain->SetBitmap(command.pixels, command.tiled);
		screen.NotePicture(command.view, command.pixels.get());
	}
}

void Apply(Screen& screen, const InvalidateView& command)
{
	if (QWidget* widget = screen.Widget(command.view))
		widget->update();
}

void Apply(Screen& screen, const ShowView& command)
{
	if (QWidget* widget = screen.Widget(command.view))
		widget->setVisible(command.show);
}

void Apply(Screen& screen, const FocusView& command)
{
	if (QWidget* widget = screen.Widget(command.view))
		widget->setFocus(Qt::OtherFocusReason);
}

void Apply(Screen& screen, const SetViewAccessibleText& command)
{
	if (QWidget* widget = screen.Widget(command.view)) {
		widget->setAccessibleName(QString::fromUtf8(command.name.c_str()));
		widget->setAccessibleDescription(QString::fromUtf8(command.description.c_str()));
	}
}

}
