#include "TextControlWidget.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <limits>

#include "KitStyle.h"
#include "WidgetRegistry.h"

namespace display {

namespace {

// The field: white, black text in the program's default font (a size given to
// the control goes to its label only), a one-pixel grey border that the focus
// ring replaces while the field has the focus, two pixels of room left and right
// of the text; disabled, it greys out as its label does: a grey ground, grey text
// and a lighter border. Painted here rather than by a style sheet, which would
// bring Qt's whole style sheet machinery into every window that has a text control.
class FieldEdit : public QLineEdit {
public:
	FieldEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent)
	{
		setFrame(false);
		QPalette colors = palette();
		for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
			colors.setColor(group, QPalette::Base, Qt::white);
			colors.setColor(group, QPalette::Text, Qt::black);
		}
		colors.setColor(QPalette::Disabled, QPalette::Base, kDisabledGround);
		colors.setColor(QPalette::Disabled, QPalette::Text, kDisabledText);
		setPalette(colors);
		setFont(QApplication::font());
		// The border, and the room inside it.
		setTextMargins(kBorder + kPadding, kBorder, kBorder + kPadding, kBorder);
	}

protected:
	void paintEvent(QPaintEvent* event) override
	{
		QLineEdit::paintEvent(event);
		QPainter painter(this);
		if (hasFocus()) {
			KitStyle::PaintFocusRing(&painter, rect());
			return;
		}
		painter.setPen(isEnabled() ? QColor(128, 128, 128) : kDisabledText);
		painter.setBrush(Qt::NoBrush);
		painter.drawRect(rect().adjusted(0, 0, -1, -1));
	}

private:
	static constexpr int kBorder = 1;
	static constexpr int kPadding = 2;
	static constexpr QColor kDisabledGround{232, 232, 232};
	static constexpr QColor kDisabledText{160, 160, 160};
};

}

TextControlWidget::TextControlWidget(const ViewSpec& desc, const QString& label,
	const QString& text, uint32 generation, float divider)
	:
	fWindow(desc.window),
	fView(desc.id),
	fLabel(new QLabel(label, this)),
	fEdit(new FieldEdit(text, this)),
	fGeneration(generation),
	fDivider(divider)
{
	fLabel->setTextFormat(Qt::PlainText);
	fLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	// A field holds any length of text, as the control does.
	fEdit->setMaxLength(std::numeric_limits<int>::max());
	// The label names the field, for assistive technology as for the eye.
	fLabel->setBuddy(fEdit);
	fEdit->setAccessibleName(label);
	setFocusProxy(fEdit);
	setFocusPolicy(Qt::StrongFocus);
	// Every change of the text on screen but the program's own: typing, pasting,
	// dropping, undoing, an input method, assistive technology setting the text.
	connect(fEdit, &QLineEdit::textChanged, this, [this](const QString& now) {
		if (fApplying)
			return;
		fChanged = true;
		WidgetRegistry::Get().PostToWindow(fWindow,
			TextControlEdited{fView, fGeneration, now.toUtf8().toStdString()});
	});
	connect(fEdit, &QLineEdit::returnPressed, this, [this] { Invoked(); });
	connect(fEdit, &QLineEdit::editingFinished, this, [this] {
		if (fChanged)
			Invoked();
	});
}

void TextControlWidget::SetText(const QString& text, uint32 generation)
{
	fGeneration = generation;
	fApplying = true;
	fEdit->setText(text);
	fApplying = false;
	fChanged = false;
}

void TextControlWidget::SetDivider(float divider)
{
	fDivider = divider;
	Layout();
}

void TextControlWidget::SetControlLabel(const QString& label)
{
	fLabel->setText(label);
	fEdit->setAccessibleName(label);
}

void TextControlWidget::SetControlEnabled(bool enabled)
{
	fLabel->setEnabled(enabled);
	fEdit->setEnabled(enabled);
}

void TextControlWidget::Apply(const SetTextControlHideTyping& command)
{
	fEdit->setEchoMode(command.hide ? QLineEdit::Password : QLineEdit::Normal);
}

QString TextControlWidget::ShownText() const
{
	return fEdit->displayText();
}

QWidget* TextControlWidget::Editor()
{
	return fEdit;
}

void TextControlWidget::resizeEvent(QResizeEvent* event)
{
	QWidget::resizeEvent(event);
	Layout();
}

void TextControlWidget::Layout()
{
	const int divider = std::clamp(int(fDivider), 0, width());
	fLabel->setGeometry(0, 0, divider, height());
	fLabel->setVisible(divider > 0);
	fEdit->setGeometry(divider, 0, width() - divider, height());
}

void TextControlWidget::Invoked()
{
	fChanged = false;
	WidgetRegistry::Get().PostToWindow(fWindow, ControlChanged{fView, std::nullopt});
}

void Apply(WidgetRegistry& registry, const CreateTextControl& command)
{
	auto* widget = new TextControlWidget(command.desc, QString::fromUtf8(command.label.c_str()),
		QString::fromUtf8(command.text.c_str()), command.generation, command.divider);
	widget->SetControlEnabled(command.enabled);
	widget->Apply(SetTextControlHideTyping{command.desc.id, command.hideTyping});
	registry.AddView(command.desc, widget);
}

}
