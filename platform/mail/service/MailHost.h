// What the service's code asks of the program that loaded it (MailService.h's
// host): whether sending was cancelled, and the one failure report. The program's
// flag and report stay one for the whole process; here they are only reached. A
// test mail's thread collects its reports instead (FailureCapture), for the
// settings window.
#pragma once

#include <string>

#include "MailService.h"

// Called once, as the service loads, before anything else here runs.
void SetMailHost(const MailServiceHost* host);

// The program's cancel flag: a cancel reaches a transfer running here.
bool SendCancelled();

// The program's failure report (MailFailureReport.h), or this thread's capture.
void ReportSendFailure(const std::string& what);

// While one lives, its thread's failure reports are collected in Text(), joined by
// "; ", and do not reach the program's report.
class FailureCapture {
public:
	FailureCapture();
	~FailureCapture();
	FailureCapture(const FailureCapture&) = delete;
	FailureCapture& operator=(const FailureCapture&) = delete;

	const std::string& Text() const { return fText; }

private:
	std::string fText;
};
