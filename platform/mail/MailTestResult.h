// What a test mail came to (MailTest.h), as the mail service's table hands it back
// (MailService.h).
#pragma once

#include <string>

#include <SupportDefs.h>

#include "CertificateProblem.h"

struct MailTestResult {
	status_t status = B_ERROR;	// B_OK: the server or sendmail took the message
	std::string reason;	// the whole reason of a failure; never holds a password
	bool untrustedCertificate = false;
	CertificateProblem certificate;	// the server, its fingerprint and the key to pin
};
