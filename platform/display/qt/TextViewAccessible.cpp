#include "TextViewAccessible.h"

#include <QTextCursor>

#include <algorithm>

#include "TextViewWidget.h"

namespace display {

TextViewAccessible::TextViewAccessible(QWidget* view)
	: QAccessibleWidget(view, QAccessible::EditableText)
{
}

TextViewWidget* TextViewAccessible::View() const
{
	return static_cast<TextViewWidget*>(widget());
}

QAccessible::State TextViewAccessible::state() const
{
	QAccessible::State state = QAccessibleWidget::state();
	state.multiLine = true;
	state.selectableText = true;
	state.focusable = true;
	state.editable = !View()->isReadOnly();
	state.readOnly = View()->isReadOnly();
	return state;
}

void* TextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
	// Each base lies at its own address, so the cast has to pick it before the pointer becomes a
	// void*.
	if (type == QAccessible::TextInterface)
		return static_cast<QAccessibleTextInterface*>(this);
	if (type == QAccessible::EditableTextInterface)
		return static_cast<QAccessibleEditableTextInterface*>(this);
	return QAccessibleWidget::interface_cast(type);
}

void TextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
	*startOffset = *endOffset = 0;
	const QTextCursor cursor = View()->textCursor();
	if (selectionIndex != 0 || !cursor.hasSelection())
		return;
	*startOffset = View()->ToText(cursor.selectionStart());
	*endOffset = View()->ToText(cursor.selectionEnd());
}

int TextViewAccessible::selectionCount() const
{
	return View()->textCursor().hasSelection() ? 1 : 0;
}

void TextViewAccessible::addSelection(int startOffset, int endOffset)
{
	// The view has one selection, so adding one replaces it.
	setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex)
{
	if (selectionIndex != 0)
		return;
	QTextCursor cursor = View()->textCursor();
	cursor.clearSelection();
	View()->setTextCursor(cursor);
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
	if (selectionIndex != 0)
		return;
	QTextCursor cursor = View()->textCursor();
	cursor.setPosition(View()->ToDocument(startOffset));
	// The first move takes the anchor along, this one leaves it: the caret ends at endOffset, even
	// when that lies before startOffset.
	cursor.setPosition(View()->ToDocument(endOffset), QTextCursor::KeepAnchor);
	View()->setTextCursor(cursor);
}

int TextViewAccessible::cursorPosition() const
{
	// Both sides of a cut are one offset: with its separator at document position 5, positions 5
	// and 6 both give 5.
	return View()->ToText(View()->textCursor().position());
}

void TextViewAccessible::setCursorPosition(int position)
{
	QTextCursor cursor = View()->textCursor();
	cursor.setPosition(View()->ToDocument(position));
	View()->setTextCursor(cursor);
}

QString TextViewAccessible::text(int startOffset, int endOffset) const
{
	const int length = View()->TextLength();
	if (endOffset < 0 || endOffset > length)
		endOffset = length;
	// The end is settled first, as clamp needs ordered bounds: of 10 characters, (12, -1) becomes
	// (10, 10), an empty range.
	startOffset = std::clamp(startOffset, 0, endOffset);
	return View()->Text(startOffset, endOffset);
}

int TextViewAccessible::characterCount() const
{
	return View()->TextLength();
}

QRect TextViewAccessible::characterRect(int offset) const
{
	return View()->CharacterRect(View()->ToDocument(offset));
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const
{
	const QPoint at = View()->viewport()->mapFromGlobal(point);
	if (!View()->viewport()->rect().contains(at))
		return -1;
	const int position = View()->PositionAt(at);
	// ToText would clamp a miss to 0, the first character, so -1 is passed on before it.
	return position < 0 ? -1 : View()->ToText(position);
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
	QTextCursor cursor = View()->textCursor();
	// Showing the end first and the start last keeps the start in view when the range is taller
	// than the view.
	cursor.setPosition(View()->ToDocument(endIndex));
	View()->setTextCursor(cursor);
	cursor.setPosition(View()->ToDocument(startIndex));
	View()->setTextCursor(cursor);
}

QString TextViewAccessible::attributes(int, int* startOffset, int* endOffset) const
{
	*startOffset = 0;
	*endOffset = characterCount();
	return QString();
}

void TextViewAccessible::deleteText(int startOffset, int endOffset)
{
	replaceText(startOffset, endOffset, QString());
}

void TextViewAccessible::insertText(int offset, const QString& text)
{
	replaceText(offset, offset, text);
}

void TextViewAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
	// Read-only stops the user's input in Qt, not edits made through a cursor, so it is checked
	// here.
	if (View()->isReadOnly())
		return;
	const int length = View()->TextLength();
	// A negative end means 0 here, not the text's end as in text().
	endOffset = std::clamp(endOffset, 0, length);
	startOffset = std::clamp(startOffset, 0, endOffset);
	View()->ReplaceText(startOffset, endOffset, text);
}

}
