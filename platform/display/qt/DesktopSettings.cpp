#include "DesktopSettings.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QVariantMap>

#include <cstdlib>
#include <memory>
#include <utility>

#include "WidgetRegistry.h"

namespace display {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kAccessibility = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString kHighContrast = QStringLiteral("high-contrast");
// color-scheme: 0 no preference, 1 dark, 2 light.
constexpr uint kPreferDark = 1;
// How long the start waits for a running portal's answer.
constexpr int kPromptMs = 250;

// A theme that names no colours of its own gives Qt's default ones, the style's.
bool IsQtDefault(const QPalette& palette)
{
	const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
	const QPalette standard = fusion->standardPalette();
	for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText,
			QPalette::Base, QPalette::Text, QPalette::Button, QPalette::ButtonText,
			QPalette::Highlight, QPalette::HighlightedText}) {
		if (palette.color(QPalette::Active, role) != standard.color(QPalette::Active, role))
			return false;
	}
	return true;
}

// Only a bus that is there: without one, libdbus would start a bus for the X
// display that outlives the program.
bool HasSessionBus()
{
	const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != nullptr && *address != '\0')
		return true;
	const char* runtime = std::getenv("XDG_RUNTIME_DIR");
	return runtime != nullptr && QFileInfo::exists(QString::fromUtf8(runtime) + "/bus");
}

// The one made at the start, while it lives.
DesktopSettings*& TheSettings()
{
	static DesktopSettings* settings = nullptr;
	return settings;
}

// A setting's value, however many variants the portal wraps it in.
QVariant Unwrapped(QVariant value)
{
	while (value.userType() == qMetaTypeId<QDBusVariant>())
		value = qvariant_cast<QDBusVariant>(value).variant();
	return value;
}

}

void DesktopSettings::Start(const QPalette& themePalette)
{
	new DesktopSettings(themePalette);
}

DesktopSettings::DesktopSettings(const QPalette& themePalette)
	:
	QObject(QCoreApplication::instance())
{
	if (!IsQtDefault(themePalette))
		fChoice.palette = themePalette;
	Show();
	if (!HasSessionBus())
		return;
	QDBusConnection bus = QDBusConnection::sessionBus();
	if (!bus.isConnected())
		return;
	// The slot is found by its parameters' type names, known only once registered.
	qRegisterMetaType<QDBusVariant>();
	bus.connect(kPortal, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
		SLOT(SettingChanged(QString, QString, QDBusVariant)));
	fReadAll = QDBusMessage::createMethodCall(kPortal, kPortalPath, kSettings,
		QStringLiteral("ReadAll"));
	fReadAll << QStringList{kAppearance, kAccessibility};
	// Asked first of a portal that runs already, without starting one: the bus
	// says at once when none runs. A running one answers while the windows are
	// built, before the first is drawn (AwaitPortal); one that must be started,
	// or is slow, answers when it can.
	QDBusMessage prompt = fReadAll;
	prompt.setAutoStartService(false);
	fPrompt = bus.asyncCall(prompt, kPromptMs);
	auto* call = new QDBusPendingCallWatcher(*fPrompt, this);
	connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
		done->deleteLater();
		TakePrompt();
	});
	TheSettings() = this;
}

DesktopSettings::~DesktopSettings()
{
	TheSettings() = nullptr;
}

void DesktopSettings::AwaitPortal()
{
	DesktopSettings* settings = TheSettings();
	if (settings == nullptr || !settings->fPrompt)
		return;
	settings->fPrompt->waitForFinished();
	settings->TakePrompt();
}

void DesktopSettings::TakePrompt()
{
	if (!fPrompt)
		return;
	const QDBusMessage reply = std::exchange(fPrompt, std::nullopt)->reply();
	if (reply.type() == QDBusMessage::ReplyMessage) {
		Read(reply);
		return;
	}
	auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(fReadAll), this);
	connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
		done->deleteLater();
		Read(done->reply());
	});
}

// a{sa{sv}}: each namespace asked for, with its keys and values.
void DesktopSettings::Read(const QDBusMessage& reply)
{
	if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
		return;
	const QDBusArgument all = reply.arguments().constFirst().value<QDBusArgument>();
	bool changed = false;
	all.beginMap();
	while (!all.atEnd()) {
		QString space;
		QVariantMap values;
		all.beginMapEntry();
		all >> space >> values;
		all.endMapEntry();
		for (auto it = values.cbegin(); it != values.cend(); ++it)
			changed = Take(space, it.key(), it.value()) || changed;
	}
	all.endMap();
	if (changed)
		Show();
}

void DesktopSettings::SettingChanged(const QString& space, const QString& key,
	const QDBusVariant& value)
{
	if (Take(space, key, value.variant()))
		Show();
}

bool DesktopSettings::Take(const QString& space, const QString& key, const QVariant& value)
{
	const QVariant plain = Unwrapped(value);
	const ColourScheme::Choice before = fChoice;
	if (space == kAppearance && key == kColorScheme)
		fChoice.preferDark = plain.toUInt() == kPreferDark;
	else if (space == kAccessibility && key == kHighContrast)
		fChoice.highContrast = plain.toBool();
	return !(fChoice == before);
}

void DesktopSettings::Show()
{
	ColourScheme::Set(ColourScheme::From(fChoice));
	WidgetRegistry::Get().Recolour();
}

}
