// Inside the display, main thread only: a text control's field to assistive
// technology. It is Qt's own interface for a line edit, but for the text's attribute
// runs: Qt gives a run from each offset to itself, and a screen reader that cuts
// the text it speaks by the runs left the last character out ("Yours trul"). Here
// one run covers the whole text, which has one font and one colour.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QAccessible>

namespace display {

class FieldAccessible : public QAccessibleInterface, public QAccessibleTextInterface,
	public QAccessibleEditableTextInterface {
public:
	// Qt's own interface for the field; Qt's cache of interfaces keeps it.
	explicit FieldAccessible(QAccessibleInterface* qt) : fQt(qt), fText(qt->textInterface()) {}

	bool isValid() const override { return fQt->isValid(); }
	QObject* object() const override { return fQt->object(); }
	QWindow* window() const override { return fQt->window(); }
	QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
		QAccessible::Relation match) const override
	{
		return fQt->relations(match);
	}
	QAccessibleInterface* focusChild() const override { return fQt->focusChild(); }
	QAccessibleInterface* childAt(int x, int y) const override { return fQt->childAt(x, y); }
	QAccessibleInterface* parent() const override { return fQt->parent(); }
	QAccessibleInterface* child(int index) const override { return fQt->child(index); }
	int childCount() const override { return fQt->childCount(); }
	int indexOfChild(const QAccessibleInterface* child) const override
	{
		return fQt->indexOfChild(child);
	}
	QString text(QAccessible::Text which) const override { return fQt->text(which); }
	void setText(QAccessible::Text which, const QString& text) override { fQt->setText(which, text); }
	QRect rect() const override { return fQt->rect(); }
	QAccessible::Role role() const override { return fQt->role(); }
	QAccessible::State state() const override { return fQt->state(); }
	QColor foregroundColor() const override { return fQt->foregroundColor(); }
	QColor backgroundColor() const override { return fQt->backgroundColor(); }
	void* interface_cast(QAccessible::InterfaceType type) override;

	void selection(int index, int* startOffset, int* endOffset) const override
	{
		fText->selection(index, startOffset, endOffset);
	}
	int selectionCount() const override { return fText->selectionCount(); }
	void addSelection(int startOffset, int endOffset) override
	{
		fText->addSelection(startOffset, endOffset);
	}
	void removeSelection(int index) override { fText->removeSelection(index); }
	void setSelection(int index, int startOffset, int endOffset) override
	{
		fText->setSelection(index, startOffset, endOffset);
	}
	int cursorPosition() const override { return fText->cursorPosition(); }
	void setCursorPosition(int position) override { fText->setCursorPosition(position); }
	QString text(int startOffset, int endOffset) const override
	{
		return fText->text(startOffset, endOffset);
	}
	QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
		int* endOffset) const override
	{
		return fText->textBeforeOffset(offset, type, startOffset, endOffset);
	}
	QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
		int* endOffset) const override
	{
		return fText->textAfterOffset(offset, type, startOffset, endOffset);
	}
	QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
		int* endOffset) const override
	{
		return fText->textAtOffset(offset, type, startOffset, endOffset);
	}
	int characterCount() const override { return fText->characterCount(); }
	QRect characterRect(int offset) const override { return fText->characterRect(offset); }
	int offsetAtPoint(const QPoint& point) const override { return fText->offsetAtPoint(point); }
	void scrollToSubstring(int startIndex, int endIndex) override
	{
		fText->scrollToSubstring(startIndex, endIndex);
	}
	QString attributes(int, int* startOffset, int* endOffset) const override
	{
		*startOffset = 0;
		*endOffset = fText->characterCount();
		return QString();
	}

	void deleteText(int startOffset, int endOffset) override;
	void insertText(int offset, const QString& text) override;
	void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
	QAccessibleEditableTextInterface* Editable() const;

	QAccessibleInterface* const fQt;
	QAccessibleTextInterface* const fText;
};

}
