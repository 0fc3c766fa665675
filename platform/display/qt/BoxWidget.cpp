#include "BoxWidget.h"

#include <QPainter>
#include <QRadioButton>

#include <algorithm>

#include "WidgetRegistry.h"

namespace display {

BoxWidget::BoxWidget(const QString& label, Border border)
	: fLabel(label), fBorder(border)
{
	setAttribute(Qt::WA_TransparentForMouseEvents);
	setAttribute(Qt::WA_NoSystemBackground);
	// A view colour fills the window role when the layer asks for a filled
	// background; the box fills with a clear role instead, so that it never
	// counts as opaque and the views below it keep being drawn.
	setBackgroundRole(QPalette::ToolTipBase);
	QPalette clear = palette();
	clear.setBrush(QPalette::ToolTipBase, Qt::transparent);
	setPalette(clear);
	setFocusPolicy(Qt::NoFocus);
	setAccessibleName(label);
}

void BoxWidget::SetLabel(const QString& label)
{
	fLabel = label;
	setAccessibleName(label);
	update();
}

void BoxWidget::SetBorder(Border border)
{
	fBorder = border;
	update();
}

// As a group box labels the buttons in it in a form of Qt's own, although ours
// are the box's siblings, drawn inside its frame, not its children.
void BoxWidget::AddAccessibleRelations(QAccessible::Relation match,
	AccessibleRelations& relations) const
{
	if (!(match & QAccessible::Labelled) || accessibleName().isEmpty()
		|| parentWidget() == nullptr)
		return;
	for (QObject* child : parentWidget()->children()) {
		auto* button = qobject_cast<QRadioButton*>(child);
		if (button != nullptr && geometry().contains(button->geometry()))
			AddAccessibleRelation(relations, button, QAccessible::Labelled);
	}
}

void BoxWidget::paintEvent(QPaintEvent*)
{
	QPainter painter(this);
	const QFontMetrics metrics(font());
	// The border line runs through the middle of the label.
	const int top = fLabel.isEmpty() ? 0 : metrics.height() / 2;
	const QRect frame = rect().adjusted(0, top, -1, -1);
	const QColor background = palette().color(QPalette::Window);
	if (fBorder == Border::Fancy) {
		painter.setPen(background.darker(150));
		painter.drawRect(frame.adjusted(0, 0, -1, -1));
		painter.setPen(background.lighter(130));
		painter.drawRect(frame.adjusted(1, 1, 0, 0));
	} else if (fBorder == Border::Plain) {
		painter.setPen(background.darker(150));
		painter.drawRect(frame);
	}
	if (fLabel.isEmpty())
		return;
	const int textWidth = metrics.horizontalAdvance(fLabel);
	const QRect labelRect(10, 0, std::min(textWidth + 4, width() - 12), metrics.height());
	painter.fillRect(labelRect, background);
	painter.setPen(palette().color(QPalette::WindowText));
	painter.drawText(labelRect, Qt::AlignCenter | Qt::TextSingleLine, fLabel);
}

void Apply(WidgetRegistry& registry, const CreateBox& command)
{
	auto* box = new BoxWidget(QString::fromUtf8(command.label.c_str()), command.border);
	registry.AddView(command.desc, box);
}

}
