#include "WindowIcon.h"

#include <QImage>
#include <QPixmap>

#include <PixelBuffer.h>

namespace display {

QIcon IconOf(const std::vector<std::shared_ptr<const PixelBuffer>>& pictures)
{
	QIcon icon;
	for (const auto& pixels : pictures) {
		if (pixels == nullptr || pixels->Bits() == nullptr || pixels->ColorSpace() != B_RGBA32)
			continue;
		// The pixmap is a copy: the buffer need not outlive it.
		const QImage image(pixels->Bits(), pixels->Width(), pixels->Height(),
			pixels->BytesPerRow(), QImage::Format_ARGB32);
		icon.addPixmap(QPixmap::fromImage(image));
	}
	return icon;
}

}	// namespace display
