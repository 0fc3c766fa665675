/*
 * Paints a plain view: its colour first, then its bitmap, tiled or once from the top left corner.
 * The setters store the new state and call update(), so the drawing happens later, in paintEvent.
 * The shared pointer keeps the pixels alive until then.
 */
#include "ViewWidget.h"

#include <QPainter>

#include <PixelBuffer.h>

#include "KitToQt.h"
#include "WidgetRegistry.h"

namespace display {

namespace {

// The QImage borrows the pixels without copying them, so the buffer must outlive it.
QImage ImageOf(const PixelBuffer& pixels)
{
	// With B_RGBA32 the colour beneath shows through by alpha; any other space is drawn opaque.
	const QImage::Format format = pixels.ColorSpace() == B_RGBA32
		? QImage::Format_ARGB32 : QImage::Format_RGB32;
	return QImage(pixels.Bits(), pixels.Width(), pixels.Height(), pixels.BytesPerRow(), format);
}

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

// A buffer without bits counts as no picture, by the same test as in paintEvent.
QAccessible::Role ViewWidget::AccessibleRole(QAccessible::Role qtRole) const
{
	return fPixels != nullptr && fPixels->Bits() != nullptr ? QAccessible::Graphic : qtRole;
}

void ViewWidget::paintEvent(QPaintEvent*)
{
	QPainter painter(this);
	if (fHasViewColor)
		painter.fillRect(rect(), QtColor(fViewColor));
	if (fPixels == nullptr || fPixels->Bits() == nullptr)
		return;
	const QImage image = ImageOf(*fPixels);
	if (fTiled)
		painter.drawTiledPixmap(rect(), QPixmap::fromImage(image));
	else
		painter.drawImage(QPoint(0, 0), image);
}

void Apply(WidgetRegistry& registry, const CreateView& command)
{
	registry.AddView(command.desc, new ViewWidget(command.desc, nullptr),
		WidgetRegistry::Colors::Painted);
}

void Apply(WidgetRegistry& registry, const SetViewBitmap& command)
{
	// For an unknown view or another kind of widget the cast gives null, and the registry notes no
	// picture.
	if (auto* plain = dynamic_cast<ViewWidget*>(registry.Widget(command.view))) {
		plain->SetBitmap(command.pixels, command.tiled);
		registry.NotePicture(command.view, command.pixels.get());
	}
}

}
