// vexomat-mail-settings: make the application, run until its window closes.
#include <AppDefs.h>

#include "MailSettingsApp.h"

namespace {

// One settings window at a time: a second start brings the first one to the front.
bool SingleLaunch(uint32* flags)
{
	*flags = B_SINGLE_LAUNCH;
	return true;
}

}	// namespace

int main()
{
	BApplication::SetDesktopId(kMailSettingsDesktopId);
	BApplication::SetLaunchFlagsLookup(SingleLaunch);
	MailSettingsApp* app = new MailSettingsApp();
	app->Run();
	delete app;
	return 0;
}
