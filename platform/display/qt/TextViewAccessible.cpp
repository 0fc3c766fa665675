#include "TextViewAccessible.h"

#include <QTextBoundaryFinder>
#include <QTextCursor>

#include <algorithm>

#include "TextViewWidget.h"

namespace display {

namespace {

// How far from the offset a word, a sentence or a character is looked for: a
// sentence longer than twice this is read in parts.
constexpr int kPieceReach = 2048;

// Only words, sentences and characters need a finder: Piece answers the whole-text, line and
// paragraph kinds before it gets here.
QTextBoundaryFinder::BoundaryType FinderType(QAccessible::TextBoundaryType type)
{
	switch (type) {
	case QAccessible::WordBoundary:
		return QTextBoundaryFinder::Word;
	case QAccessible::SentenceBoundary:
		return QTextBoundaryFinder::Sentence;
	default:
		return QTextBoundaryFinder::Grapheme;
	}
}

}

TextViewAccessible::TextViewAccessible(QWidget* view)
	: QAccessibleWidget(view, QAccessible::EditableText)
{
}

TextViewWidget* TextViewAccessible::View() const
{
	// The cast is unchecked and relies on the constructor's precondition.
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
	// The casts matter: each base interface lies at its own address inside the object, and a void
	// pointer can no longer be adjusted by the caller.
	if (type == QAccessible::TextInterface)
		return static_cast<QAccessibleTextInterface*>(this);
	if (type == QAccessible::EditableTextInterface)
		return static_cast<QAccessibleEditableTextInterface*>(this);
	return QAccessibleWidget::interface_cast(type);
}

void TextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
	*startOffset = *endOffset = 0;
	// The view has one selection at most, so any other index, like no selection, leaves both
	// offsets at 0.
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
	// With room for one selection only, adding one replaces the one there is.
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
	cursor.setPosition(View()->ToDocument(endOffset), QTextCursor::KeepAnchor);
	View()->setTextCursor(cursor);
}

int TextViewAccessible::cursorPosition() const
{
	// With one cut before it, document position 5000 is offset 4999.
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
	// A negative or too large end means the end of the text. The end is settled first because it
	// bounds the start: in a text of 10, (4, -1) reads 4 to 10 and (8, 3) reads nothing.
	const int length = View()->TextLength();
	if (endOffset < 0 || endOffset > length)
		endOffset = length;
	startOffset = std::clamp(startOffset, 0, endOffset);
	return View()->Text(startOffset, endOffset);
}

int TextViewAccessible::characterCount() const
{
	return View()->TextLength();
}

QRect TextViewAccessible::characterRect(int offset) const
{
	return View()->CharacterRect(View()->CharacterPosition(offset));
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const
{
	// The point comes in screen coordinates, but PositionAt measures in the viewport's.
	const QPoint at = View()->viewport()->mapFromGlobal(point);
	if (!View()->viewport()->rect().contains(at))
		return -1;
	const int position = View()->PositionAt(at, QTextLine::CursorOnCharacter);
	return position < 0 ? -1 : View()->ToText(position);
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
	// Setting the cursor scrolls it into view. The end goes first, so that the start is what shows
	// when both do not fit; the caret stays at the start and any selection is gone.
	QTextCursor cursor = View()->textCursor();
	cursor.setPosition(View()->ToDocument(endIndex));
	View()->setTextCursor(cursor);
	cursor.setPosition(View()->ToDocument(startIndex));
	View()->setTextCursor(cursor);
}

QString TextViewAccessible::attributes(int, int* startOffset, int* endOffset) const
{
	*startOffset = 0;
	*endOffset = characterCount();
	// One run without attributes spans the whole text, whatever the offset.
	return QString();
}

void TextViewAccessible::Piece(int offset, QAccessible::TextBoundaryType boundaryType,
	int* startOffset, int* endOffset) const
{
	const int length = View()->TextLength();
	offset = std::clamp(offset, 0, length);
	if (boundaryType == QAccessible::NoBoundary) {
		*startOffset = 0;
		*endOffset = length;
		return;
	}
	int start = 0;
	int end = 0;
	const int position = View()->CharacterPosition(offset);
	if (boundaryType == QAccessible::LineBoundary) {
		View()->ScreenRow(position, &start, &end);
		*startOffset = View()->ToText(start);
		*endOffset = View()->ToText(end);
		return;
	}
	View()->TextLine(position, &start, &end);
	const int lineStart = View()->ToText(start);
	const int lineEnd = View()->ToText(end);
	// The end of the line lies before its break, so one more takes the break in; the last line has
	// none, hence the limit to the length.
	if (boundaryType == QAccessible::ParagraphBoundary) {
		*startOffset = lineStart;
		*endOffset = std::min(length, lineEnd + 1);
		return;
	}
	// From one boundary to the next, in the text round the offset: a word takes the
	// blanks after it, as a line takes its break.
	const int from = std::max(lineStart, offset - kPieceReach);
	// For offset 5000 in a line from 0 to 10000, the finder gets only 2952 to 7048.
	const int to = std::min(lineEnd + 1, std::min(length, offset + kPieceReach));
	const QString around = View()->Text(from, to);
	QTextBoundaryFinder finder(FinderType(boundaryType), around);
	finder.setPosition(std::min(offset, to) - from);
	// Off a boundary, the finder steps back first, and the next boundary from there is the first
	// one past the offset.
	int before = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
	int after = finder.toNextBoundary();
	// The finder also stops where a word ends, so both sides move on to a word's start or the edge
	// of the text read. In "one two" at offset 3, the start goes back from 3 to 0 and the end
	// stays at 4, giving "one " with its blank.
	if (boundaryType == QAccessible::WordBoundary) {
		finder.setPosition(std::max(0, before));
		while (before > 0 && !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
			before = finder.toPreviousBoundary();
		finder.setPosition(std::max(0, after));
		while (after >= 0 && after < around.size()
			&& !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
			after = finder.toNextBoundary();
	}
	*startOffset = from + std::max(0, before);
	*endOffset = after < 0 ? to : from + after;
}

QString TextViewAccessible::textBeforeOffset(int offset,
	QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
	int start = 0;
	int end = 0;
	Piece(offset, boundaryType, &start, &end);
	if (start == 0 || boundaryType == QAccessible::NoBoundary) {
		*startOffset = *endOffset = 0;
		return QString();
	}
	// The offset just before this piece lies in the previous one: in "one two", a word asked for
	// before offset 5 starts from 4, so offset 3 is looked up and gives "one ".
	Piece(start - 1, boundaryType, startOffset, endOffset);
	return text(*startOffset, *endOffset);
}

QString TextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
	int* startOffset, int* endOffset) const
{
	Piece(offset, boundaryType, startOffset, endOffset);
	return text(*startOffset, *endOffset);
}

QString TextViewAccessible::textAfterOffset(int offset,
	QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const
{
	int start = 0;
	int end = 0;
	Piece(offset, boundaryType, &start, &end);
	if (end >= View()->TextLength() || boundaryType == QAccessible::NoBoundary) {
		*startOffset = *endOffset = View()->TextLength();
		return QString();
	}
	Piece(end, boundaryType, startOffset, endOffset);
	return text(*startOffset, *endOffset);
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
	// Editing through a cursor does not heed the widget's read-only mode, so it is checked here,
	// for deleting and inserting too.
	if (View()->isReadOnly())
		return;
	const int length = View()->TextLength();
	endOffset = std::clamp(endOffset, 0, length);
	startOffset = std::clamp(startOffset, 0, endOffset);
	// The view reports this edit to the window as it does typing.
	View()->ReplaceText(startOffset, endOffset, text);
}

}
