// Inside the display, main thread only: the layout of a text view's document. A
// long line held in several blocks (TextViewWidget.h) wraps as one: a block that
// continues its line starts on the last row of the block before it, where that
// block's text ends, unless its first word no longer fits there; that row then
// belongs to the later block, so the earlier one ends above it. Every other block
// is laid out as Qt's plain-text layout lays it out.
// Where a block starts depends on every block of its line before it, so a block
// is joined only when few of those have to be laid out first (Qt lays out only
// what is near the view); one further away wraps at its cut until the view comes
// near. An edit lays out again only the blocks whose start it moved.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QPlainTextDocumentLayout>

#include <unordered_map>

class QTextLayout;

namespace display {

// The user state of a text view's block that continues the line of the block
// before it: the separator between them cuts a long line and is no line break.
constexpr int kTextBlockContinuesLine = 0x5C0F7;

class CutLineLayout : public QPlainTextDocumentLayout {
public:
	explicit CutLineLayout(QTextDocument* document);

	QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
	void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
	// How a continuing block was laid out last: its first line as it was left.
	struct Joined {
		qreal x;
		qreal width;
		int lines;
		qreal indent;
	};

	bool IsJoined(const QTextBlock& block) const;
	void JoinUpTo(const QTextBlock& block) const;
	void JoinAfter(const QTextBlock& block) const;
	void Join(const QTextBlock& block) const;
	// Where on its row the block before `block` ends, from the text's left edge; 0
	// when `block` starts a row of its own.
	qreal JoinAt(const QTextBlock& block, qreal available) const;
	bool SharesRow(const QTextBlock& block) const;
	void SizeChanged() const;

	mutable std::unordered_map<const QTextLayout*, Joined> fJoined;
	mutable bool fSizeChangePending = false;
};

}
