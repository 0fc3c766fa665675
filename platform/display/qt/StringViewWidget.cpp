// A BStringView on screen: a QLabel on one line, in the view's high colour.
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include "Screen.h"
#include "StringViewCommands.h"

namespace display {

namespace {

// One line of text that is never clipped: when the text is wider than the view at
// its font size (the views have fixed frames, the fonts differ from machine to
// machine), it is drawn a little narrower instead.
class StringLabel : public QLabel {
public:
	explicit StringLabel(const QString& text) : QLabel(text) {}

	void Fit()
	{
		if (fFitting)
			return;
		fFitting = true;
		QFont fitted = font();
		fitted.setStretch(QFont::Unstretched);
		const int room = contentsRect().width();
		const int needed = QFontMetrics(fitted).horizontalAdvance(text());
		if (room > 0 && needed > room) {
			int stretch = std::max(50, QFont::Unstretched * room / needed);
			fitted.setStretch(stretch);
			while (stretch > 50 && QFontMetrics(fitted).horizontalAdvance(text()) > room)
				fitted.setStretch(--stretch);
		}
		if (fitted != font())
			setFont(fitted);
		fFitting = false;
	}

protected:
	void changeEvent(QEvent* event) override
	{
		QLabel::changeEvent(event);
		if (event->type() == QEvent::FontChange)
			Fit();
	}

	void resizeEvent(QResizeEvent* event) override
	{
		QLabel::resizeEvent(event);
		Fit();
	}

private:
	bool fFitting = false;
};

Qt::Alignment AlignmentOf(Alignment alignment)
{
	const Qt::Alignment horizontal = alignment == Alignment::Center ? Qt::AlignHCenter
		: alignment == Alignment::Right ? Qt::AlignRight : Qt::AlignLeft;
	return horizontal | Qt::AlignVCenter;
}

}

void CreateStringView::Apply(Screen& screen)
{
	auto* label = new StringLabel(QString::fromUtf8(text.c_str()));
	label->setTextFormat(Qt::PlainText);
	label->setAlignment(AlignmentOf(alignment));
	QPalette palette = label->palette();
	palette.setColor(QPalette::WindowText, Screen::Color(desc.highColor));
	label->setPalette(palette);
	screen.AddView(desc, label);
}

void SetStringViewText::Apply(Screen& screen)
{
	if (auto* label = qobject_cast<QLabel*>(screen.Widget(view))) {
		label->setText(QString::fromUtf8(text.c_str()));
		if (auto* line = dynamic_cast<StringLabel*>(label))
			line->Fit();
	}
}

void SetStringViewAlignment::Apply(Screen& screen)
{
	if (auto* label = qobject_cast<QLabel*>(screen.Widget(view)))
		label->setAlignment(AlignmentOf(alignment));
}

}
