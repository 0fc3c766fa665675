// MailSettingsApp: the application object of vexomat-mail-settings. It opens the
// settings window on the default settings file and quits when that window closes;
// quitting cancels a test mail that is still being sent.
#pragma once

#include <Application.h>

inline constexpr char kMailSettingsSignature[] = "application/x-vnd.Orvak-VXT-MailSettings";
inline constexpr char kMailSettingsDesktopId[] = "org.vexomat.Vexomat.MailSettings";

class MailSettingsApp : public BApplication {
public:
	MailSettingsApp();

	bool QuitRequested() override;
};
