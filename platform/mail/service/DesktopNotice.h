// A failed send as a desktop notification (FailureNotice.h): the freedesktop
// notification service, org.freedesktop.Notifications on the session bus, shows
// "Your mail was not sent" with the reason, and an action, also the default one,
// that starts the settings program. Part of the mail service module, so that the
// program itself never loads GIO.
//
// Everything that speaks D-Bus runs on one thread of its own, started with the first
// notice, in a main context of its own: the sending thread hands the reason over and
// goes on at once. Every call there has a time-out, and the thread is never joined
// and its state never freed, so it cannot keep the program from ending. Without a
// session bus no thread is started; without a notification service a notice is
// dropped. One notification of this program shows at a time: the next replaces it.
#pragma once

// Posts reason (one clean line); returns at once. The mail service's table hands
// it to the program (MailService::postNotice).
void PostMailNotice(const char* reason);
