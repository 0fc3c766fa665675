// The person's own mail program, the third way of sending: the desktop's default
// program for mailto: links, as GIO finds it (mimeapps.list and the .desktop files
// of the XDG folders), and the hand-over of a message to it.
// The hand-over goes through the desktop portal's Email interface (version 2 or
// later) with the composer's window as the parent of whatever the portal shows;
// without that portal (or when it refuses an address that mail takes), xdg-open is
// given a mailto: link we build (MailtoUrl.h), as one argument, without a shell. Returning B_OK means the mail program took the
// message; the person sends it from there. It does not send mail itself.
#pragma once

#include <string>

#include <SupportDefs.h>

#include "MailtoUrl.h"

// The name the desktop shows for its default mail program ("Thunderbird Mail"),
// or empty when it has none.
std::string DefaultMailProgramName();

// Whether a message can be handed over at all: the desktop has a default mail
// program (the portal hands over to the same one).
bool HasMailProgram();

// Hands the message over, within timeout seconds. parentWindow names the window
// the portal's dialogs belong to ("x11:1a00005"; empty: none). A message whose
// link would be longer than kMaxMailtoBytes is refused whole, as is one that
// neither route can take; every failure goes to the failure report
// (ReportMailFailure) with its reason.
status_t SendByMailProgram(const MailtoFields& fields, const std::string& parentWindow,
	int timeout);
