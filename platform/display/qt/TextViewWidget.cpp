// A BTextView on screen: a QPlainTextEdit that wraps at the text rectangle (its
// viewport margins) and never scrolls sideways. Every change the user makes
// (typing, deleting, pasting, dropping, undoing) is sent to the view as one small
// TextViewEdited input; text set by the program is not sent back.
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include <TextEncoding.h>

#include "Screen.h"

namespace display {

namespace {

// Longer than any line the view can show: such a word is broken anyway.
constexpr std::size_t kLongWord = 4096;

// Qt's plain-text layout measures its widest line once with a margin of 4 and once
// with the document's own: with any other margin it takes the widest block for
// shrunk whenever it is laid out again and measures every block of the document,
// on every keystroke. So the document keeps that margin and the viewport margins
// make up the difference to the text rectangle (the top one may be negative: the
// viewport then reaches under the widget's edge, where only margin is drawn).
constexpr int kDocumentMargin = 4;

bool HasLongWord(const std::string& text)
{
	std::size_t run = 0;
	for (const char c : text) {
		run = (c == ' ' || c == '\n' || c == '\t') ? 0 : run + 1;
		if (run > kLongWord)
			return true;
	}
	return false;
}

class TextViewWidget : public QPlainTextEdit, public Takes<SetTextViewText>,
	public Takes<SetTextViewTextRect>, public Takes<SetTextViewFontFamily>,
	public Takes<SetTextViewEditable> {
public:
	TextViewWidget(const ViewSpec& desc, uint32 generation, BRect textRect)
		:
		fWindow(desc.window),
		fView(desc.id),
		fGeneration(generation),
		fTextRect(textRect)
	{
		setLineWrapMode(QPlainTextEdit::WidgetWidth);
		setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
		setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
		setFrameShape(QFrame::NoFrame);
		document()->setDocumentMargin(kDocumentMargin);
		connect(document(), &QTextDocument::contentsChange, this,
			[this](int at, int removed, int added) { Changed(at, removed, added); });
	}

	void SetText(const std::string& text, uint32 generation)
	{
		Applying applying(this);
		// Breaking at word boundaries costs Qt a scan of the rest of the word for
		// every line it makes of it, so a word of a mebibyte (a pasted name) would
		// take minutes to lay out; a text with such a word wraps anywhere instead.
		setWordWrapMode(HasLongWord(text) ? QTextOption::WrapAnywhere
			: QTextOption::WrapAtWordBoundaryOrAnywhere);
		setPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
		fGeneration = generation;
	}

	void SetTextRect(BRect rect)
	{
		fTextRect = rect;
		UpdateMargins();
	}

	void Apply(const SetTextViewText& command) override
	{
		SetText(*command.text, command.generation);
	}
	void Apply(const SetTextViewTextRect& command) override { SetTextRect(command.rect); }
	void Apply(const SetTextViewFontFamily& command) override;
	void Apply(const SetTextViewEditable& command) override { setReadOnly(!command.editable); }

	// While the program changes the widget, what changes is not the user's doing.
	class Applying {
	public:
		explicit Applying(TextViewWidget* widget) : fWidget(widget), fWas(widget->fApplying)
		{
			fWidget->fApplying = true;
		}
		~Applying()
		{
			fWidget->fApplying = fWas;
			fWidget->fLength = fWidget->document()->characterCount();
		}

	private:
		TextViewWidget* fWidget;
		bool fWas;
	};

protected:
	void resizeEvent(QResizeEvent* event) override
	{
		QPlainTextEdit::resizeEvent(event);
		UpdateMargins();
	}

	void changeEvent(QEvent* event) override
	{
		Applying applying(this);
		QPlainTextEdit::changeEvent(event);
	}

	// Dropped and pasted text: bytes that are not UTF-8 are taken as Latin-1, so
	// that what shows is what the text view keeps (and what is sent).
	void insertFromMimeData(const QMimeData* source) override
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
		if (!text.isEmpty())
			textCursor().insertText(text);
	}

private:
	void Changed(int at, int, int added)
	{
		const int length = document()->characterCount();
		// Qt may count a range larger than what changed (never smaller), by the same
		// amount on both sides; the change in length tells how much was removed.
		const int actuallyRemoved = std::max(0, added - (length - fLength));
		fLength = length;
		if (fApplying)
			return;
		QTextCursor cursor(document());
		const int end = std::min(at + added, length - 1);
		cursor.setPosition(std::clamp(at, 0, length - 1));
		cursor.setPosition(std::max(end, cursor.position()), QTextCursor::KeepAnchor);
		QString inserted = cursor.selectedText();
		inserted.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
		inserted.replace(QChar::LineSeparator, QLatin1Char('\n'));
		const QByteArray bytes = inserted.toUtf8();

		Screen::Get().PostToWindow(fWindow, TextViewEdited{fView, fGeneration, at,
			actuallyRemoved, bytes.toStdString()});
	}

	// Only a real change: every new margin lays the whole text out again.
	void UpdateMargins()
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

	const uint32 fWindow;
	const uint32 fView;
	uint32 fGeneration;
	BRect fTextRect;
	int fLength = 1;
	bool fApplying = false;
};

void TextViewWidget::Apply(const SetTextViewFontFamily& command)
{
	Applying applying(this);
	QFont changed = font();
	changed.setFamily(command.family.empty() ? QFont().family()
		: QString::fromUtf8(command.family.c_str()));
	setFont(changed);
}

}

void Apply(Screen& screen, const CreateTextView& command)
{
	auto* widget = new TextViewWidget(command.desc, command.generation, command.textRect);
	{
		TextViewWidget::Applying applying(widget);
		widget->SetText(*command.text, command.generation);
		widget->setReadOnly(!command.editable);
		if (!command.fontFamily.empty()) {
			QFont font = widget->font();
			font.setFamily(QString::fromUtf8(command.fontFamily.c_str()));
			widget->setFont(font);
		}
		screen.AddView(command.desc, widget);
		// The margins around the text rectangle show the text's own background.
		QPalette palette = widget->palette();
		palette.setColor(QPalette::Window, palette.color(QPalette::Base));
		widget->setPalette(palette);
		widget->setAutoFillBackground(true);
	}
	widget->SetTextRect(command.textRect);
}

}
