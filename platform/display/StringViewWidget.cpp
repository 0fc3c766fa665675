// A BStringView on screen: a QLabel on one line, in the view's high colour.
#include <QLabel>

#include <InterfaceDefs.h>

#include "Screen.h"
#include "StringViewCommands.h"

namespace display {

namespace {

Qt::Alignment AlignmentOf(uint32 alignment)
{
	// Any value but centre and right gives left.
	const Qt::Alignment horizontal = alignment == B_ALIGN_CENTER ? Qt::AlignHCenter
		: alignment == B_ALIGN_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
	return horizontal | Qt::AlignVCenter;
}

}

void CreateStringView::Apply(Screen& screen)
{
	auto* label = new QLabel(QString::fromUtf8(text.c_str()));
	// Without this QLabel guesses the format and would render text that looks like HTML.
	label->setTextFormat(Qt::PlainText);
	label->setAlignment(AlignmentOf(alignment));
	QPalette palette = label->palette();
	palette.setColor(QPalette::WindowText, Screen::Color(spec.highColor));
	label->setPalette(palette);
	// Comes last: AddView deletes the label at once when its window is gone, so nothing may touch
	// it afterwards.
	screen.AddView(spec, label);
}

void SetStringViewText::Apply(Screen& screen)
{
	// A null widget stays null through the cast, so a change arriving after the view is gone does
	// nothing.
	if (auto* label = qobject_cast<QLabel*>(screen.Widget(view)))
		label->setText(QString::fromUtf8(text.c_str()));
}

void SetStringViewAlignment::Apply(Screen& screen)
{
	if (auto* label = qobject_cast<QLabel*>(screen.Widget(view)))
		label->setAlignment(AlignmentOf(alignment));
}

}
