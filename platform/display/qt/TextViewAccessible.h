// Inside the display, main thread only: a text view to assistive technology. Its
// text, offsets and character boxes are those of the view's text, whole: a long
// line held in several blocks is one line here, with no break where it was cut.
// Lines are the rows on screen, as the text wraps; words, sentences and characters
// are found in the text round the offset, never in the whole of a long line.
// It has no children (the view's own scroll bars are hidden; the scroll view
// around it shows the ones a person uses).
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QAccessibleWidget>

namespace display {

class TextViewWidget;

class TextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface,
	public QAccessibleEditableTextInterface {
public:
	// `view` is a TextViewWidget.
	explicit TextViewAccessible(QWidget* view);

	QAccessible::State state() const override;
	int childCount() const override { return 0; }
	QAccessibleInterface* child(int) const override { return nullptr; }
	int indexOfChild(const QAccessibleInterface*) const override { return -1; }
	QAccessibleInterface* childAt(int, int) const override { return nullptr; }
	void* interface_cast(QAccessible::InterfaceType type) override;

	void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
	int selectionCount() const override;
	void addSelection(int startOffset, int endOffset) override;
	void removeSelection(int selectionIndex) override;
	void setSelection(int selectionIndex, int startOffset, int endOffset) override;
	int cursorPosition() const override;
	void setCursorPosition(int position) override;
	QString text(int startOffset, int endOffset) const override;
	int characterCount() const override;
	QRect characterRect(int offset) const override;
	int offsetAtPoint(const QPoint& point) const override;
	void scrollToSubstring(int startIndex, int endIndex) override;
	QString attributes(int offset, int* startOffset, int* endOffset) const override;
	QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
		int* startOffset, int* endOffset) const override;
	QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
		int* startOffset, int* endOffset) const override;
	QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
		int* startOffset, int* endOffset) const override;

	void deleteText(int startOffset, int endOffset) override;
	void insertText(int offset, const QString& text) override;
	void replaceText(int startOffset, int endOffset, const QString& text) override;

	using QAccessibleWidget::text;

private:
	TextViewWidget* View() const;
	// The piece of that kind round the offset, in the text's offsets.
	void Piece(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
		int* endOffset) const;
};

}
