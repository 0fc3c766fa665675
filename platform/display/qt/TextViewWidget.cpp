#include "TextViewWidget.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

#include <TextEncoding.h>

#include "Accessible.h"
#include "CutLineLayout.h"
#include "KitStyle.h"
#include "WidgetRegistry.h"

namespace display {

namespace {

// Longer than any line the view can show: such a word is broken anyway.
constexpr std::size_t kLongWord = 4096;

// Lines longer than this are cut into blocks of about kPiece characters.
constexpr qsizetype kSplitLine = 16384;
constexpr qsizetype kPiece = 4096;
// How far back from a piece's end a blank is looked for to cut after.
constexpr qsizetype kBlankReach = 512;

// Where a text's long lines are cut: offsets (in the text's own units) that end
// a piece. Pieces of about kPiece units, cut after a blank where one is near,
// never inside a character.
template<class Text, class IsInside>
std::vector<std::size_t> CutPoints(Text text, IsInside insideCharacter)
{
	std::vector<std::size_t> points;
	std::size_t at = 0;
	while (at < text.size()) {
		std::size_t lineEnd = text.find('\n', at);
		if (lineEnd == Text::npos)
			lineEnd = text.size();
		if (lineEnd - at > std::size_t(kSplitLine)) {
			while (lineEnd - at > 2 * std::size_t(kPiece)) {
				std::size_t cut = at + std::size_t(kPiece);
				for (std::size_t back = cut; back > cut - std::size_t(kBlankReach); --back) {
					if (text[back - 1] == ' ') {
						cut = back;
						break;
					}
				}
				while (cut > at + 1 && insideCharacter(text, cut))
					--cut;
				points.push_back(cut);
				at = cut;
			}
		}
		at = lineEnd + 1;
	}
	return points;
}

// A QString seen through the few operations CutPoints asks of a text.
struct Units {
	QStringView text;
	static constexpr std::size_t npos = std::size_t(-1);
	std::size_t size() const { return std::size_t(text.size()); }
	QChar operator[](std::size_t at) const { return text[qsizetype(at)]; }
	std::size_t find(char c, std::size_t from) const
	{
		const qsizetype found = text.indexOf(QLatin1Char(c), qsizetype(from));
		return found < 0 ? npos : std::size_t(found);
	}
};

// The text as the document holds it: '\n' breaks lines, QChar::ParagraphSeparator
// cuts a long line; *cuts receives the offsets of the cuts in the result.
QString WithCuts(const QString& text, std::vector<qsizetype>* cuts)
{
	const QStringView view(text);
	const std::vector<std::size_t> points = CutPoints(Units{view},
		[](const Units& units, std::size_t at) { return units[at].isLowSurrogate(); });
	if (points.empty())
		return text;
	QString result;
	result.reserve(text.size() + qsizetype(points.size()));
	std::size_t at = 0;
	for (const std::size_t point : points) {
		result.append(view.mid(qsizetype(at), qsizetype(point - at)));
		cuts->push_back(result.size());
		result.append(QChar::ParagraphSeparator);
		at = point;
	}
	result.append(view.mid(qsizetype(at)));
	return result;
}

// Qt's plain-text layout measures its widest line once with a margin of 4 and once
// with the document's own: with any other margin it takes the widest block for
// shrunk whenever it is laid out again and measures every block of the document,
// on every keystroke. So the document keeps that margin and the viewport margins
// make up the difference to the text rectangle (the top one may be negative: the
// viewport then reaches under the widget's edge, where only margin is drawn).
constexpr int kDocumentMargin = 4;

bool HasLongWord(const std::string& text)
{
	// From each word's start, a blank must come within kLongWord bytes; it is
	// looked for backwards from there, so that most bytes are never looked at.
	const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
	std::size_t start = 0;
	while (text.size() - start > kLongWord) {
		std::size_t at = start + kLongWord;
		while (at >= start && !blank(text[at])) {
			if (at == start)
				return true;
			--at;
		}
		start = at + 1;
	}
	return false;
}

}

TextViewWidget::TextViewWidget(const ViewSpec& desc, uint32 generation, BRect textRect)
	:
	fWindow(desc.window),
	fView(desc.id),
	fGeneration(generation),
	fTextRect(textRect)
{
	// A document of its own, laid out so that a cut line wraps as one.
	auto* own = new QTextDocument(this);
	own->setDocumentLayout(new CutLineLayout(own));
	setDocument(own);
	setLineWrapMode(QPlainTextEdit::WidgetWidth);
	setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
	setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	setFrameShape(QFrame::NoFrame);
	document()->setDocumentMargin(kDocumentMargin);
	connect(document(), &QTextDocument::contentsChange, this,
		[this](int at, int removed, int added) { Changed(at, removed, added); });
}

void TextViewWidget::SetText(const std::string& text, uint32 generation, bool undoable)
{
	Applying applying(this);
	const int before = TextLength();
	// Breaking at word boundaries costs Qt a scan of the rest of the word for
	// every line it makes of it, so a word of a mebibyte (a pasted name) would
	// take minutes to lay out; a text with such a word wraps anywhere instead.
	const QTextOption::WrapMode wrap = HasLongWord(text) ? QTextOption::WrapAnywhere
		: QTextOption::WrapAtWordBoundaryOrAnywhere;
	const std::string_view utf8(text);
	const std::vector<std::size_t> points = CutPoints(utf8,
		[](std::string_view bytes, std::size_t at) { return (bytes[at] & 0xC0) == 0x80; });
	QTextDocument* filled = Filled(utf8, points, wrap);
	// The widget deletes the document it was made with itself.
	QTextDocument* old = document()->parent() == this ? document() : nullptr;
	ShowDocument(filled);
	delete fAfter;
	fAfter = nullptr;
	if (undoable && old != nullptr) {
		delete fBefore;
		fBefore = old;
	} else {
		delete old;
	}
	fGeneration = generation;
	if (QAccessible::isActive())
		TellChange(0, before, Text(0, TextLength()));
}

// The program's text goes into a new document that gets its layout only once it
// is whole (filling the one on screen would lay blocks out on the way), and the
// one it replaces stays as it was: the step back to it is the replacement's undo.
QTextDocument* TextViewWidget::Filled(std::string_view utf8,
	const std::vector<std::size_t>& points, QTextOption::WrapMode wrap)
{
	auto* filled = new QTextDocument(this);
	filled->setUndoRedoEnabled(false);
	filled->setDocumentMargin(kDocumentMargin);
	filled->setDefaultFont(document()->defaultFont());
	QTextOption option = document()->defaultTextOption();
	option.setWrapMode(wrap);
	filled->setDefaultTextOption(option);
	std::vector<int> cuts;
	cuts.reserve(points.size());
	{
		// Decoded straight into place: a UTF-16 text is never longer in units
		// than its UTF-8 in bytes.
		QString text(qsizetype(utf8.size() + points.size()), Qt::Uninitialized);
		QStringDecoder decoder(QStringDecoder::Utf8);
		QChar* out = text.data();
		std::size_t from = 0;
		for (std::size_t i = 0; i <= points.size(); ++i) {
			const std::size_t to = i < points.size() ? points[i] : utf8.size();
			if (i > 0) {
				cuts.push_back(int(out - text.data()));
				*out++ = QChar::ParagraphSeparator;
			}
			out = decoder.appendToBuffer(out,
				QByteArrayView(utf8.data() + from, qsizetype(to - from)));
			from = to;
		}
		text.truncate(out - text.data());
		filled->setPlainText(text);
	}
	for (const int cut : cuts)
		filled->findBlock(cut + 1).setUserState(kTextBlockContinuesLine);
	filled->setUndoRedoEnabled(true);
	filled->setDocumentLayout(new CutLineLayout(filled));
	return filled;
}

// Puts the document on screen; the one it replaces is the caller's to keep or
// delete.
void TextViewWidget::ShowDocument(QTextDocument* shown)
{
	Applying applying(this);
	QTextDocument* old = document();
	const QTextOption::WrapMode wrap = shown->defaultTextOption().wrapMode();
	disconnect(old, &QTextDocument::contentsChange, this, nullptr);
	setDocument(shown);
	setWordWrapMode(wrap);
	connect(shown, &QTextDocument::contentsChange, this,
		[this](int at, int removed, int added) { Changed(at, removed, added); });
	fCuts = 0;
	for (QTextBlock block = shown->firstBlock(); block.isValid(); block = block.next())
		fCuts += block.userState() == kTextBlockContinuesLine ? 1 : 0;
}

// Undoing past the program's replacement of the text brings back the text it
// replaced, and redoing it the replacement again: to the window a change the
// user made, of the whole text.
bool TextViewWidget::StepTo(QTextDocument*& other, QTextDocument*& keep)
{
	if (other == nullptr || isReadOnly())
		return false;
	const int removed = fLength - 1 - fCuts;
	QTextDocument* shown = other;
	other = nullptr;
	keep = document();
	ShowDocument(shown);
	const QString text = ShownText();
	TellChange(0, removed, text);
	const QByteArray bytes = text.toUtf8();
	WidgetRegistry::Get().PostToWindow(fWindow, TextViewEdited{fView, fGeneration, 0, removed,
		bytes.toStdString()});
	return true;
}

void TextViewWidget::SetTextRect(BRect rect)
{
	fTextRect = rect;
	UpdateMargins();
}

QString TextViewWidget::ShownText() const
{
	QString all;
	for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
		if (block != document()->firstBlock() && block.userState() != kTextBlockContinuesLine)
			all += QLatin1Char('\n');
		all += block.text();
	}
	return all;
}

void TextViewWidget::resizeEvent(QResizeEvent* event)
{
	QPlainTextEdit::resizeEvent(event);
	UpdateMargins();
}

void TextViewWidget::changeEvent(QEvent* event)
{
	Applying applying(this);
	QPlainTextEdit::changeEvent(event);
}

// The ring lies over the margins of the text rectangle: partly on the viewport,
// partly on the view around it.
bool TextViewWidget::event(QEvent* event)
{
	const bool handled = QPlainTextEdit::event(event);
	if (event->type() == QEvent::Paint && hasFocus()) {
		QPainter painter(this);
		KitStyle::PaintFocusRing(&painter, rect());
	}
	return handled;
}

void TextViewWidget::paintEvent(QPaintEvent* event)
{
	QPlainTextEdit::paintEvent(event);
	if (hasFocus()) {
		QPainter painter(viewport());
		KitStyle::PaintFocusRing(&painter, QRect(viewport()->mapFrom(this, QPoint(0, 0)), size()));
	}
}

// Scrolling moves the viewport's pixels, and the ring with them.
void TextViewWidget::scrollContentsBy(int dx, int dy)
{
	QPlainTextEdit::scrollContentsBy(dx, dy);
	if (hasFocus())
		viewport()->update();
}

void TextViewWidget::focusInEvent(QFocusEvent* event)
{
	QPlainTextEdit::focusInEvent(event);
	update();
	viewport()->update();
}

void TextViewWidget::focusOutEvent(QFocusEvent* event)
{
	QPlainTextEdit::focusOutEvent(event);
	update();
	viewport()->update();
}

// Whether a drag may drop here, from its types alone: Qt's own test reads the
// dragged text, all of it, on every move over the view, on the display's thread.
bool TextViewWidget::canInsertFromMimeData(const QMimeData* source) const
{
	return source->hasText();
}

// Dropped and pasted text: bytes that are not UTF-8 are taken as Latin-1, so
// that what shows is what the text view keeps (and what is sent).
void TextViewWidget::insertFromMimeData(const QMimeData* source)
{
	QString text;
	if (source->hasFormat(QStringLiteral("text/plain"))
		&& !source->hasFormat(QStringLiteral("text/plain;charset=utf-8"))) {
		const QByteArray bytes = source->data(QStringLiteral("text/plain"));
		const std::string valid = to_valid_utf8_string(bytes.constData(),
			std::size_t(bytes.size()));
		text = QString::fromUtf8(valid.data(), qsizetype(valid.size()));
	} else if (source->hasText()) {
		text = source->text();
	} else {
		return;
	}
	text.remove(QChar(0));
	if (text.isEmpty())
		return;
	InsertPlainText(std::move(text));
}

// At the cursor, over its selection; long lines are cut as the view holds them.
void TextViewWidget::InsertPlainText(QString text)
{
	text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
	std::vector<qsizetype> cuts;
	text = WithCuts(text, &cuts);
	fPendingCuts = std::move(cuts);
	fPendingAt = textCursor().selectionStart();
	textCursor().insertText(text);
}

void TextViewWidget::ReplaceText(int from, int to, const QString& text)
{
	QTextCursor cursor = textCursor();
	cursor.setPosition(ToDocument(from));
	cursor.setPosition(ToDocument(to), QTextCursor::KeepAnchor);
	setTextCursor(cursor);
	if (text.isEmpty())
		textCursor().removeSelectedText();
	else
		InsertPlainText(text);
}

// Walks the blocks only when there are cuts to step over.
int TextViewWidget::ToDocument(int offset) const
{
	if (fCuts == 0)
		return std::clamp(offset, 0, fLength - 1);
	int cuts = 0;
	for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
		if (block.userState() == kTextBlockContinuesLine && block != document()->firstBlock())
			++cuts;
		const int end = block.position() + block.length() - 1 - cuts;
		if (offset <= end || !block.next().isValid())
			return std::clamp(offset + cuts, block.position(), block.position() + block.length() - 1);
	}
	return 0;
}

int TextViewWidget::ToText(int position) const
{
	position = std::clamp(position, 0, fLength - 1);
	return fCuts == 0 ? position : position - CutsBetween(0, position);
}

QRect TextViewWidget::CharacterRect(int position) const
{
	QTextCursor cursor(document());
	cursor.setPosition(std::clamp(position, 0, fLength - 1));
	const QRect at = cursorRect(cursor);
	QRect box(at.topLeft(), QSize(fontMetrics().averageCharWidth(), at.height()));
	if (!cursor.atBlockEnd()) {
		cursor.movePosition(QTextCursor::NextCharacter);
		const QRect next = cursorRect(cursor);
		if (next.top() == at.top() && next.left() > at.left())
			box.setRight(next.left() - 1);
	}
	return QRect(viewport()->mapToGlobal(box.topLeft()), box.size());
}

// Copied and dragged text: without the cuts.
QMimeData* TextViewWidget::createMimeDataFromSelection() const
{
	const QTextCursor cursor = textCursor();
	auto* copied = new QMimeData;
	copied->setText(TextBetween(cursor.selectionStart(), cursor.selectionEnd()));
	return copied;
}

// Undo and redo go on past the program's replacement of the text. Tab types a
// tab; Ctrl+Tab and Ctrl+Shift+Tab leave the view. Deleting next to a cut deletes
// the character beyond it.
void TextViewWidget::keyPressEvent(QKeyEvent* event)
{
	if (event->matches(QKeySequence::Undo) && !document()->isUndoAvailable()
		&& StepTo(fBefore, fAfter))
		return;
	if (event->matches(QKeySequence::Redo) && !document()->isRedoAvailable()
		&& StepTo(fAfter, fBefore))
		return;
	if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
		&& (event->modifiers() & Qt::ControlModifier)) {
		const bool forward = event->key() == Qt::Key_Tab
			&& !(event->modifiers() & Qt::ShiftModifier);
		// Past the body's own, which keeps the focus for a tab to be typed.
		QAbstractScrollArea::focusNextPrevChild(forward);	// NOLINT(bugprone-parent-virtual-call)
		return;
	}
	QTextCursor cursor = textCursor();
	if (fCuts > 0 && !cursor.hasSelection() && event->modifiers() == Qt::NoModifier) {
		if (event->key() == Qt::Key_Backspace && cursor.atBlockStart()
			&& cursor.block().userState() == kTextBlockContinuesLine) {
			cursor.movePosition(QTextCursor::PreviousCharacter);
			setTextCursor(cursor);
		} else if (event->key() == Qt::Key_Delete && cursor.atBlockEnd()
			&& cursor.block().next().userState() == kTextBlockContinuesLine) {
			cursor.movePosition(QTextCursor::NextCharacter);
			setTextCursor(cursor);
		}
	}
	QPlainTextEdit::keyPressEvent(event);
}

void TextViewWidget::mousePressEvent(QMouseEvent* event)
{
	QPlainTextEdit::mousePressEvent(event);
	if (event->button() == Qt::LeftButton)
		FollowMouse(event, event->modifiers() & Qt::ShiftModifier);
}

void TextViewWidget::mouseMoveEvent(QMouseEvent* event)
{
	QPlainTextEdit::mouseMoveEvent(event);
	if (event->buttons() & Qt::LeftButton)
		FollowMouse(event, true);
}

void TextViewWidget::FollowMouse(QMouseEvent* event, bool select)
{
	if (fCuts == 0)
		return;
	const int position = PositionAt(event->position().toPoint());
	QTextCursor cursor = textCursor();
	if (position < 0 || position == cursor.position())
		return;
	cursor.setPosition(position, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
	setTextCursor(cursor);
}

// The last line, in the text's order, whose row holds the point and which starts
// left of it: on a shared row, the later block's line once the point is past its
// start.
int TextViewWidget::PositionAt(const QPoint& point) const
{
	int found = -1;
	const qreal bottom = viewport()->height();
	for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
		const QRectF rect = blockBoundingGeometry(block).translated(contentOffset());
		if (rect.top() > bottom || (found >= 0 && rect.top() > point.y()))
			break;
		const QTextLayout* layout = block.layout();
		for (int i = 0; i < layout->lineCount(); i++) {
			const QTextLine line = layout->lineAt(i);
			const QRectF row = line.rect().translated(rect.topLeft());
			if (point.y() < row.top() || point.y() >= row.bottom())
				continue;
			if (i == 0 && found >= 0 && point.x() < row.left())
				continue;
			found = block.position() + line.xToCursor(point.x() - rect.left());
		}
	}
	return found;
}

// Cuts waiting for inserted text go with the change that inserts it: a paste's
// comes at once, a drop's only once the drop's whole edit is done.
void TextViewWidget::Changed(int at, int, int added)
{
	Edited(at, added);
	fPendingCuts.clear();
}

void TextViewWidget::Edited(int at, int added)
{
	const int length = document()->characterCount();
	// Qt may count a range larger than what changed (never smaller), by the same
	// amount on both sides; the change in length tells how much was removed.
	const int actuallyRemoved = std::max(0, added - (length - fLength));
	fLength = length;
	const int blocksBefore = fBlocks;
	fBlocks = document()->blockCount();
	if (fApplying)
		return;	// the program's text: SetText counts its cuts
	// A change of the user's own replaces what redo would have brought back.
	delete fAfter;
	fAfter = nullptr;
	// Cuts: those made in text just inserted are marked now; the ones the change
	// took away are those missing from the count.
	const int cutsBefore = fCuts;
	int cutsInRange = 0;
	if (!fPendingCuts.empty() || fCuts > 0) {
		MarkCuts(fPendingAt, fPendingCuts);
		int breaksInRange = 0;
		cutsInRange = CutsBetween(at, at + added, &breaksInRange);
		// The blocks grew by exactly the breaks in the range only when the change
		// took no break away, and so no cut (typing, most of all): the count is
		// then kept up without a walk through the whole text.
		fCuts = fBlocks == blocksBefore + breaksInRange ? cutsBefore + cutsInRange
			: CutsBetween(0, length);
	}
	// The change's range before it held the cuts it took away and those it kept.
	const int cutsInOldRange = cutsBefore - fCuts + cutsInRange;
	const int removed = actuallyRemoved - cutsInOldRange;
	const int modelAt = at - (cutsBefore > 0 ? CutsBetween(0, at) : 0);
	const QString inserted = TextBetween(at, std::min(at + added, length - 1));
	const QByteArray bytes = inserted.toUtf8();
	if (removed == 0 && bytes.isEmpty())
		return;	// only a cut went
	TellChange(modelAt, removed, inserted);
	WidgetRegistry::Get().PostToWindow(fWindow, TextViewEdited{fView, fGeneration, modelAt,
		removed, bytes.toStdString()});
}

// What assistive technology is told of a change, in the text's offsets.
void TextViewWidget::TellChange(int at, int removed, const QString& added)
{
	if (!QAccessible::isActive() || (removed == 0 && added.isEmpty()))
		return;
	if (removed == 0) {
		QAccessibleTextInsertEvent event(this, at, added);
		SendOwnTextEvent(event);
	} else if (added.isEmpty()) {
		QAccessibleTextRemoveEvent event(this, at, QString(removed, u' '));
		SendOwnTextEvent(event);
	} else {
		QAccessibleTextUpdateEvent event(this, at, QString(removed, u' '), added);
		SendOwnTextEvent(event);
	}
}

// Marks the blocks after the cuts at these offsets from `at` as continuing.
void TextViewWidget::MarkCuts(int at, const std::vector<qsizetype>& cuts)
{
	for (const qsizetype cut : cuts) {
		QTextBlock block = document()->findBlock(at + int(cut) + 1);
		if (block.isValid())
			block.setUserState(kTextBlockContinuesLine);
	}
}

// The cuts whose separator lies in [from, to); *breaks, when given, receives the
// number of all separators there, cuts and line breaks.
int TextViewWidget::CutsBetween(int from, int to, int* breaks) const
{
	if (breaks == nullptr && fCuts == 0 && fPendingCuts.empty())
		return 0;
	int count = 0;
	int separators = 0;
	for (QTextBlock block = document()->findBlock(from).next();
			block.isValid() && block.position() - 1 < to; block = block.next()) {
		if (block.position() - 1 < from)
			continue;
		++separators;
		if (block.userState() == kTextBlockContinuesLine)
			++count;
	}
	if (breaks != nullptr)
		*breaks = separators;
	return count;
}

// The text of [from, to) as the view holds it: lines broken by '\n', no cuts.
QString TextViewWidget::TextBetween(int from, int to) const
{
	QString text;
	if (to <= from)
		return text;
	QTextCursor cursor(document());
	cursor.setPosition(std::clamp(from, 0, fLength - 1));
	cursor.setPosition(std::clamp(to, cursor.position(), fLength - 1),
		QTextCursor::KeepAnchor);
	text = cursor.selectedText();
	if (fCuts > 0) {
		// Backwards, so that removing one leaves the earlier offsets as they are.
		QTextBlock block = document()->findBlock(to);
		for (; block.isValid() && block.position() > from; block = block.previous()) {
			if (block.userState() == kTextBlockContinuesLine && block.position() - 1 >= from
				&& block.position() - 1 < to)
				text.remove(block.position() - 1 - from, 1);
		}
	}
	text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
	text.replace(QChar::LineSeparator, QLatin1Char('\n'));
	return text;
}

// Only a real change: every new margin lays the whole text out again.
void TextViewWidget::UpdateMargins()
{
	QMargins margins;
	if (fTextRect.IsValid() && fTextRect.Width() > 0) {
		margins = QMargins(std::max(0, int(fTextRect.left)), std::max(0, int(fTextRect.top)),
			std::max(0, width() - 1 - int(fTextRect.right)),
			std::max(0, height() - 1 - int(fTextRect.bottom)));
	}
	margins -= QMargins(kDocumentMargin, kDocumentMargin, kDocumentMargin, 0);
	if (margins != viewportMargins())
		setViewportMargins(margins);
}

TextViewWidget::Applying::~Applying()
{
	fWidget->fApplying = fWas;
	fWidget->fLength = fWidget->document()->characterCount();
	fWidget->fBlocks = fWidget->document()->blockCount();
}

void TextViewWidget::Apply(const SetTextViewFontFamily& command)
{
	Applying applying(this);
	QFont changed = font();
	changed.setFamily(command.family.empty() ? QFont().family()
		: QString::fromUtf8(command.family.c_str()));
	setFont(changed);
}

void Apply(WidgetRegistry& registry, const CreateTextView& command)
{
	auto* widget = new TextViewWidget(command.desc, command.generation, command.textRect);
	{
		TextViewWidget::Applying applying(widget);
		widget->SetText(*command.text, command.generation, false);
		widget->setReadOnly(!command.editable);
		if (!command.fontFamily.empty())
			widget->Apply(SetTextViewFontFamily{command.desc.id, command.fontFamily});
		registry.AddView(command.desc, widget);
		// The margins around the text rectangle show the text's own background.
		QPalette palette = widget->palette();
		palette.setColor(QPalette::Window, palette.color(QPalette::Base));
		widget->setPalette(palette);
		widget->setAutoFillBackground(true);
	}
	widget->SetTextRect(command.textRect);
}

}
