// A test mail for a settings window: the account as the window holds it (saved or
// not) sends a short message to its own sender address, and the whole reason of a
// failure comes back as text; it also goes to the program's report (the mail log,
// the last failure) as one line that starts "test mail not sent: ". For a
// certificate that nothing trusts it also brings the server's key, so the window
// can offer to trust it (MailAccount::pinnedKey = certificate.pinnedKey, then save).
#pragma once

#include <string>

#include "MailSettings.h"
#include "MailTestResult.h"

// Sends the test mail on the calling thread, by the account's Server (or sendmail),
// ignoring the settings file and the VEXOMAT_* variables. password is the one typed
// in the window; empty: the keyring's, else ~/.netrc. Loads the mail service.
MailTestResult SendTestMail(const MailAccount& account,
	const MailPassword& password = MailPassword());
