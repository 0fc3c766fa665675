// A BStringView on screen: a QLabel on one line, in the view's high colour.
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include "Screen.h"

namespace display {

namespace {

// One line of text that is never clipped: when the text is wider than the view at
// its font size (the views have fixed frames, the fonts differ from machine to
// machine), it is drawn a little narrower instead.
class StringLabel : public QLabel, public Takes<SetStringViewText>,
	public Takes<SetStringViewAlignment> {
public:
	explicit StringLabel(const QString& text) : QLabel(text) {}

	void Apply(const SetStringViewText& command) override
	{
		setText(QString::fromUtf8(command.text.c_str()));
		Fit();
	}
	void Apply(const SetStringViewAlignment& command) override;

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

void StringLabel::Apply(const SetStringViewAlignment& command)
{
	setAlignment(AlignmentOf(command.alignment));
}

}

void Apply(Screen& screen, const CreateStringView& command)
{
	auto* label = new StringLabel(QString::fromUtf8(command.text.c_str()));
	label->setTextFormat(Qt::PlainText);
	label->setAlignment(AlignmentOf(command.alignment));
	QPalette palette = label->palette();
	palette.setColor(QPalette::WindowText, Screen::Color(command.desc.highColor));
	label->setPalette(palette);
	screen.AddView(command.desc, label);
}

}
