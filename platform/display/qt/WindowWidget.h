// Inside the display, main thread only: a window's content area on screen.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QSize>
#include <QWidget>

class QAbstractButton;

#include <memory>

#include "Accessible.h"
#include "Display.h"
#include "DisplayInput.h"

namespace display {

// Close boxes, resizes, moves, activation, drops and the keys a window may have
// shortcuts for become messages to the window; Enter triggers the default view.
// To assistive technology it is a frame
// named by its title. It does not keep the window's views: WidgetRegistry does.
class WindowWidget : public QWidget, public AccessibleSelf {
public:
	explicit WindowWidget(const WindowSpec& desc);

	uint32 Id() const { return fId; }
	void Post(Input input);
	// Sets the geometry the model asked for; such a change is not reported back.
	void SetFrame(BRect frame);
	void ApplySizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void SetDefaultView(uint32 view) { fDefaultView = view; }

	QAccessible::Role AccessibleRole(QAccessible::Role) const override
	{
		return QAccessible::Window;
	}

protected:
	void closeEvent(QCloseEvent* event) override;
	void resizeEvent(QResizeEvent* event) override;
	void moveEvent(QMoveEvent* event) override;
	void changeEvent(QEvent* event) override;
	void showEvent(QShowEvent* event) override;
	void paintEvent(QPaintEvent* event) override;
	void keyPressEvent(QKeyEvent* event) override;
	void dragEnterEvent(QDragEnterEvent* event) override;
	void dragMoveEvent(QDragMoveEvent* event) override;
	void dropEvent(QDropEvent* event) override;

private:
	// The default view's widget when it is a button.
	QAbstractButton* DefaultButton() const;
	// This window, activated, is the parent of other programs' dialogs.
	void NoteParentWindow();

	const uint32 fId;
	const bool fResizable;
	const std::shared_ptr<InputSink> fInput;
	QSize fModelSize;
	uint32 fDefaultView = 0;
	bool fMinimized = false;
};

// Display.cpp: a window is being painted; benchmarks learn when the first frame
// is on screen.
void NoteFirstFramePainted();

}
