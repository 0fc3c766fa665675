#include "CutLineLayout.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <cmath>
#include <vector>

namespace display {

namespace {

// The first block never continues a line, whatever mark it kept: text pasted over
// the whole body can leave it the mark of the block that followed a cut.
bool Continues(const QTextBlock& block)
{
	return block.isValid() && block.previous().isValid()
		&& block.userState() == kTextBlockContinuesLine;
}

QTextLine LastLine(const QTextBlock& block)
{
	const QTextLayout* layout = block.layout();
	return layout->lineAt(layout->lineCount() - 1);
}

}

// How many blocks before one may be laid out to join it.
constexpr std::size_t kJoinReach = 16;

CutLineLayout::CutLineLayout(QTextDocument* document)
	: QPlainTextDocumentLayout(document)
{
}

QRectF CutLineLayout::blockBoundingRect(const QTextBlock& block) const
{
	const bool continued = Continues(block.next());
	if (!Continues(block) && !continued)
		return QPlainTextDocumentLayout::blockBoundingRect(block);
	JoinUpTo(continued ? block.next() : block);
	QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
	if (continued && SharesRow(block.next())) {
		// Its last row is the next block's first.
		const int rows = block.layout()->lineCount() - 1;
		rect.setHeight(LastLine(block).y());
		if (block.lineCount() != rows) {
			const_cast<QTextBlock&>(block).setLineCount(rows);
			SizeChanged();
		}
	}
	return rect;
}

void CutLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
	// The blocks the edit touched are new or laid out anew.
	const QTextBlock first = document()->findBlock(from);
	QTextBlock last = document()->findBlock(from + charsAdded);
	if (!last.isValid())
		last = document()->lastBlock();
	for (QTextBlock block = first; block.isValid(); block = block.next()) {
		fJoined.erase(block.layout());
		if (block == last)
			break;
	}
	QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
	if (Continues(first) || Continues(last.next())) {
		JoinUpTo(last);
		JoinAfter(last);
		emit update(QRectF(0, -document()->documentMargin(), 1e9, 1e9));
	}
}

bool CutLineLayout::IsJoined(const QTextBlock& block) const
{
	const QTextLayout* layout = block.layout();
	if (layout->lineCount() == 0)
		return false;
	const auto found = fJoined.find(layout);
	if (found == fJoined.end())
		return false;
	const QTextLine first = layout->lineAt(0);
	return found->second.x == first.x() && found->second.width == first.width()
		&& found->second.lines == layout->lineCount();
}

// The blocks of the line before `block` that are not laid out yet go first: each
// starts where the one before it ends.
void CutLineLayout::JoinUpTo(const QTextBlock& block) const
{
	std::vector<QTextBlock> pending;
	for (QTextBlock at = block; Continues(at) && !IsJoined(at); at = at.previous()) {
		if (pending.size() == kJoinReach)
			return;
		pending.push_back(at);
	}
	for (auto it = pending.rbegin(); it != pending.rend(); ++it)
		Join(*it);
}

// The blocks after `block` in its line whose start moved: up to the first that
// starts where it did; beyond the reach, the rest are joined again when asked for.
void CutLineLayout::JoinAfter(const QTextBlock& block) const
{
	QTextBlock at = block.next();
	for (std::size_t i = 0; i < kJoinReach && Continues(at); i++, at = at.next()) {
		const auto found = fJoined.find(at.layout());
		const QTextBlock before = at.previous();
		if (IsJoined(at) && (!Continues(before) || IsJoined(before))
				&& found->second.indent == JoinAt(at,
					found->second.x - document()->documentMargin() + found->second.width))
			return;
		Join(at);
	}
	for (; Continues(at); at = at.next())
		fJoined.erase(at.layout());
}

// As Qt's plain-text layout lays a block out, but for its first line.
void CutLineLayout::Join(const QTextBlock& block) const
{
	ensureBlockLayout(block.previous());
	const qreal margin = document()->documentMargin();
	// Every row of the block before is as wide as the text, less where it starts.
	const QTextLine before = LastLine(block.previous());
	const qreal available = before.x() - margin + before.width();
	const qreal indent = JoinAt(block, available);
	QTextLayout* layout = block.layout();
	layout->setTextOption(document()->defaultTextOption());
	layout->beginLayout();
	qreal height = 0;
	for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
		const qreal x = layout->lineCount() == 1 ? indent : 0;
		line.setLeadingIncluded(true);
		line.setLineWidth(available - x);
		line.setPosition(QPointF(margin + x, height));
		height += line.height();
		if (line.leading() < 0)
			height += std::ceil(line.leading());
	}
	layout->endLayout();
	const QTextLine first = layout->lineAt(0);
	fJoined[layout] = Joined{first.x(), first.width(), layout->lineCount(), indent};
	if (block.lineCount() != layout->lineCount()) {
		const_cast<QTextBlock&>(block).setLineCount(layout->lineCount());
		SizeChanged();
	}
}

qreal CutLineLayout::JoinAt(const QTextBlock& block, qreal available) const
{
	const QTextBlock before = block.previous();
	const QTextLine last = LastLine(before);
	const qreal end = last.cursorToX(last.textStart() + last.textLength())
		- document()->documentMargin();
	// A cut after a blank starts a word, which goes whole to the next row when it
	// does not fit; a cut inside a word (a very long one) goes on where it is.
	const QString text = block.text();
	qreal needed = 1;
	if (before.text().endsWith(QLatin1Char(' '))) {
		const qsizetype blank = text.indexOf(QLatin1Char(' '));
		needed = QFontMetricsF(document()->defaultFont())
			.horizontalAdvance(blank < 0 ? text : text.left(blank));
	}
	return end > 0 && end + needed <= available ? end : 0;
}

bool CutLineLayout::SharesRow(const QTextBlock& block) const
{
	const QTextLayout* layout = block.layout();
	return layout->lineCount() > 0
		&& layout->lineAt(0).x() > document()->documentMargin() + 0.5;
}

// Said once the layout is asked no more: the scroll bars follow the size.
void CutLineLayout::SizeChanged() const
{
	if (fSizeChangePending)
		return;
	fSizeChangePending = true;
	auto* self = const_cast<CutLineLayout*>(this);
	QTimer::singleShot(0, self, [self] {
		self->fSizeChangePending = false;
		emit self->documentSizeChanged(self->documentSize());
	});
}

}
