#include "MailSettingsApp.h"

#include <MailMessage.h>
#include <MailSettings.h>

#include "MailSettingsWindow.h"

MailSettingsApp::MailSettingsApp()
	:
	BApplication(kMailSettingsSignature),
	fWindow(new MailSettingsWindow(MailSettingsFile::DefaultPath()))
{
	fWindow->Show();
}

bool MailSettingsApp::QuitRequested()
{
	// A test mail still on its way ends now; nothing more is sent.
	BMailMessage::CancelAll();
	return true;
}
