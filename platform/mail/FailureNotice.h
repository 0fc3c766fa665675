// What becomes of a failed send besides its log line: it is kept as the last
// failure for the settings window (LastMailFailure.h), and the mail service posts
// it as a desktop notification whose action opens the settings window
// (DesktopNotice.cpp). Neither waits: a send's failure is reported as fast with a
// notification service as without one. A send cancelled because the program quits
// is neither kept nor posted.
#pragma once

#include <string>

// Called by the failure report with each failure's reason, one clean line.
void NoticeMailFailure(const std::string& reason);

// A send that went through: no failure stays on record.
void NoticeMailDelivered();

// The mail service's poster (MailService::postNotice), handed over when the
// service loads; null: none.
using FailureNoticePoster = void (*)(const char* reason);
void SetFailureNoticePoster(FailureNoticePoster post);

// Whether failures are posted as desktop notifications (they are unless told
// otherwise). A program that shows each failure in a window of its own says no.
void SetFailureNotices(bool post);
