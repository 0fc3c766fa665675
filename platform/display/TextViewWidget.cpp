// A BTextView on screen: a QPlainTextEdit that wraps at the text rectangle (its
// viewport margins) and never scrolls sideways. Every change the user makes
// (typing, deleting, pasting, dropping, undoing) is sent to the view as one small
// kTextViewEdited change; text set by the program is not sent back.
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include <TextEncoding.h>

#include "Screen.h"
#include "TextViewCommands.h"

namespace display {

namespace {

// Longer than any line the view can show: such a word is broken anyway.
constexpr std::size_t kLongWord = 4096;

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

class TextViewWidget : public QPlainTextEdit {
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
		document()->setDocumentMargin(0);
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

	// Whether a drag may drop here, from its types alone: Qt's own test reads the
	// dragged text, all of it, on every move over the view, on the display's thread.
	bool canInsertFromMimeData(const QMimeData* source) const override
	{
		return source->hasText();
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

		BMessage message(kTextViewEdited);
		message.AddInt32(kViewField, int32(fView));
		message.AddInt32("generation", int32(fGeneration));
		message.AddInt32("at", at);
		message.AddInt32("removed", actuallyRemoved);
		message.AddData("text", B_STRING_TYPE, bytes.constData(), bytes.size());
		Screen::Get().PostToWindow(fWindow, std::move(message));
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

TextViewWidget* TextViewOf(Screen& screen, uint32 view)
{
	return dynamic_cast<TextViewWidget*>(screen.Widget(view));
}

}

void CreateTextView::Apply(Screen& screen)
{
	auto* widget = new TextViewWidget(desc, generation, textRect);
	{
		TextViewWidget::Applying applying(widget);
		widget->SetText(*text, generation);
		widget->setReadOnly(!editable);
		if (!fontFamily.empty()) {
			QFont font = widget->font();
			font.setFamily(QString::fromUtf8(fontFamily.c_str()));
			widget->setFont(font);
		}
		screen.AddView(desc, widget);
		// The margins around the text rectangle show the text's own background.
		QPalette palette = widget->palette();
		palette.setColor(QPalette::Window, palette.color(QPalette::Base));
		widget->setPalette(palette);
		widget->setAutoFillBackground(true);
	}
	widget->SetTextRect(textRect);
}

void SetTextViewText::Apply(Screen& screen)
{
	if (TextViewWidget* widget = TextViewOf(screen, view))
		widget->SetText(*text, generation);
}

void SetTextViewTextRect::Apply(Screen& screen)
{
	if (TextViewWidget* widget = TextViewOf(screen, view))
		widget->SetTextRect(rect);
}

void SetTextViewFontFamily::Apply(Screen& screen)
{
	if (TextViewWidget* widget = TextViewOf(screen, view)) {
		TextViewWidget::Applying applying(widget);
		QFont font = widget->font();
		font.setFamily(family.empty() ? QFont().family() : QString::fromUtf8(family.c_str()));
		widget->setFont(font);
	}
}

void SetTextViewEditable::Apply(Screen& screen)
{
	if (TextViewWidget* widget = TextViewOf(screen, view))
		widget->setReadOnly(!editable);
}

}
