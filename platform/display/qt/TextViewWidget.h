// Inside the display, main thread only: a BTextView on screen, a QPlainTextEdit
// that wraps at the text rectangle (its viewport margins) and never scrolls
// sideways. Every change the user makes (typing, deleting, pasting, dropping,
// undoing) is sent to the view as one small TextViewEdited input; text set by the
// program is not sent back. Setting the text is a step of the undo: undoing past
// it brings the text it replaced back (with its own undo), as one edit of the
// whole text; redoing it the program's text again.
//
// Qt lays a paragraph out whole, shaping every character of it at once: one line
// of tens of mebibytes takes seconds and gigabytes. So a long line is held as
// several blocks of a few thousand characters, cut after a blank where there is
// one; each block after such a cut is marked as continuing its line
// (kTextBlockContinuesLine). Such a cut leaves no trace: the line wraps as one
// (CutLineLayout.h), and the cut is no character of the text: positions, edits,
// copied text and what assistive technology reads (TextViewAccessible.h) are
// counted without it, and deleting across it deletes the character beyond.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QPlainTextEdit>

#include <string>
#include <string_view>
#include <vector>

#include "Display.h"
#include "Takes.h"
#include "TestFace.h"

namespace display {

class WidgetRegistry;

class TextViewWidget : public QPlainTextEdit, public TestFace, public Takes<SetTextViewText>,
	public Takes<SetTextViewTextRect>, public Takes<SetTextViewFontFamily>,
	public Takes<SetTextViewEditable> {
public:
	TextViewWidget(const ViewSpec& desc, uint32 generation, BRect textRect);

	// Undoable: a step back brings the replaced text back.
	void SetText(const std::string& text, uint32 generation, bool undoable);
	void SetTextRect(BRect rect);

	void Apply(const SetTextViewText& command) override
	{
		SetText(*command.text, command.generation, true);
	}
	void Apply(const SetTextViewTextRect& command) override { SetTextRect(command.rect); }
	void Apply(const SetTextViewFontFamily& command) override;
	void Apply(const SetTextViewEditable& command) override { setReadOnly(!command.editable); }

	// Its lines, as the text has them: a cut is no line break.
	QString ShownText() const override;

	// The text, counted without the cuts, and where its offsets are in the document.
	int TextLength() const { return fLength - 1 - fCuts; }
	int ToDocument(int offset) const;
	int ToText(int position) const;
	QString Text(int from, int to) const { return TextBetween(ToDocument(from), ToDocument(to)); }
	// The box of the character at a document position, on the screen.
	QRect CharacterRect(int position) const;
	// The document position at a point of the viewport, on a row a cut line shares
	// between two blocks too (Qt's own hit test gives that row to one of them); -1
	// where no row is.
	int PositionAt(const QPoint& point) const;
	// Replaces [from, to) of the text as a paste over it does.
	void ReplaceText(int from, int to, const QString& text);
	QWidget* Editor() override { return this; }

	// While the program changes the widget, what changes is not the user's doing.
	class Applying {
	public:
		explicit Applying(TextViewWidget* widget) : fWidget(widget), fWas(widget->fApplying)
		{
			fWidget->fApplying = true;
		}
		~Applying();

	private:
		TextViewWidget* fWidget;
		bool fWas;
	};

protected:
	void resizeEvent(QResizeEvent* event) override;
	void changeEvent(QEvent* event) override;
	// With the focus the view wears the focus ring, round the whole view.
	bool event(QEvent* event) override;
	void paintEvent(QPaintEvent* event) override;
	void scrollContentsBy(int dx, int dy) override;
	void focusInEvent(QFocusEvent* event) override;
	void focusOutEvent(QFocusEvent* event) override;
	bool canInsertFromMimeData(const QMimeData* source) const override;
	void insertFromMimeData(const QMimeData* source) override;
	QMimeData* createMimeDataFromSelection() const override;
	void keyPressEvent(QKeyEvent* event) override;
	void mousePressEvent(QMouseEvent* event) override;
	void mouseMoveEvent(QMouseEvent* event) override;

private:
	QTextDocument* Filled(std::string_view utf8, const std::vector<std::size_t>& points,
		QTextOption::WrapMode wrap);
	void ShowDocument(QTextDocument* shown);
	bool StepTo(QTextDocument*& other, QTextDocument*& keep);
	void Changed(int at, int removed, int added);
	void Edited(int at, int added);
	void InsertPlainText(QString text);
	void TellChange(int at, int removed, const QString& added);
	// Puts the caret where the mouse is when Qt put it elsewhere on a shared row.
	void FollowMouse(QMouseEvent* event, bool select);
	void MarkCuts(int at, const std::vector<qsizetype>& cuts);
	int CutsBetween(int from, int to, int* breaks = nullptr) const;
	QString TextBetween(int from, int to) const;
	void UpdateMargins();

	const uint32 fWindow;
	const uint32 fView;
	uint32 fGeneration;
	BRect fTextRect;
	int fLength = 1;
	int fBlocks = 1;
	int fCuts = 0;	// blocks that continue their line
	std::vector<qsizetype> fPendingCuts;	// in text being inserted, from its start
	int fPendingAt = 0;	// where that text goes
	bool fApplying = false;
	// The text the program's last replacement replaced, and after a step back to
	// it, the replacement.
	QTextDocument* fBefore = nullptr;
	QTextDocument* fAfter = nullptr;
};

void Apply(WidgetRegistry& registry, const CreateTextView& command);

}
