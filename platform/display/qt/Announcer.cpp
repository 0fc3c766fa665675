/*
 * Speaks a piece of news through a tiny child widget of the window, made at the first
 * announcement, found again by its object name and owned by the window.
 */
#include "Announcer.h"

#include <QString>
#include <QWidget>

#include "Accessible.h"

namespace display {

namespace {

class AnnouncerWidget : public QWidget, public AccessibleSelf {
public:
	explicit AnnouncerWidget(QWidget* window) : QWidget(window)
	{
		setObjectName(QStringLiteral("announcer"));
		setAttribute(Qt::WA_TransparentForMouseEvents);
		setFocusPolicy(Qt::NoFocus);
		setGeometry(0, 0, 1, 1);
	}

	void Tell(const QString& news)
	{
		// The text is set before the widget shows, since its accessible name is read from it;
		// show() alone would do nothing on a widget already visible, hence the hide() first.
		fNews = news;
		hide();
		show();
	}

	QAccessible::Role AccessibleRole(QAccessible::Role) const override
	{
		return QAccessible::Notification;
	}

	QString AccessibleText(QAccessible::Text which) const override
	{
		return which == QAccessible::Name ? fNews : QString();
	}

private:
	QString fNews;
};

}

void Announce(QWidget* within, const QString& news)
{
	if (!QAccessible::isActive())
		return;
	QWidget* window = within->window();
	AnnouncerWidget* announcer = nullptr;
	for (QObject* child : window->children()) {
		if (child->objectName() == QLatin1String("announcer"))
			announcer = dynamic_cast<AnnouncerWidget*>(child);
	}
	if (announcer == nullptr)
		announcer = new AnnouncerWidget(window);
	announcer->Tell(news);
}

}
