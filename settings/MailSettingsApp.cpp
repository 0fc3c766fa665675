#include "MailSettingsApp.h"

#include <MailMessage.h>
#include <MailSettings.h>

#include "MailSettingsWindow.h"

MailSettingsApp::MailSettingsApp()
	:
	BApplication(kMailSettingsSignature)
{
	// A shown window owns itself; closing it quits the program.
	MailSettingsWindow* window = new MailSettingsWindow(MailSettingsFile::DefaultPath());
	window->Show();
}

bool MailSettingsApp::QuitRequested()
{
	// A test mail still on its way ends now; nothing more is sent.
	BMailMessage::CancelAll();
	return true;
}
