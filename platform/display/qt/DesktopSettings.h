// Inside the display, main thread only: what the person chose for the desktop's
// colours, followed while the program runs. The platform theme's palette (qt6ct,
// KDE) is read once at start; the desktop's dark preference and GNOME's high
// contrast come from the desktop portal's settings, and every change it announces
// reaches the open windows. It does not decide the colours (ColourScheme does).
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

#include "ColourScheme.h"

namespace display {

class DesktopSettings : public QObject {
	Q_OBJECT

public:
	// Shows the windows in the theme's colours, and asks the portal for the rest.
	// Lives as long as the application object, its parent.
	static void Start(const QPalette& themePalette);
	// Before the first window shows: the answer of a portal that was running at
	// the start, awaited for what is left of its wait, so that no window shows in
	// other colours first. The windows are built meanwhile.
	static void AwaitPortal();

	~DesktopSettings() override;

private:
	explicit DesktopSettings(const QPalette& themePalette);

	// The answer to the first ReadAll, asked of a portal only if it runs.
	void TakePrompt();
	// The portal's answer to ReadAll.
	void Read(const QDBusMessage& reply);
	// The portal's signal of a setting changed.
	Q_SLOT void SettingChanged(const QString& space, const QString& key,
		const QDBusVariant& value);
	// Applies `key` of `space` to the choice; true when it changed.
	bool Take(const QString& space, const QString& key, const QVariant& value);
	void Show();

	ColourScheme::Choice fChoice;
	QDBusMessage fReadAll;
	// Until the first answer is taken.
	std::optional<QDBusPendingCall> fPrompt;
};

}
