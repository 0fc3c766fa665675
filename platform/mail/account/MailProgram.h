// The person's own mail program, the third way of sending: the desktop's default
// program for mailto: links, as GIO finds it (mimeapps.list and the .desktop files
// of the XDG folders). Handing a message to it is the service's
// (SendByMailProgram, service/MailTransport.h): through the desktop portal's Email
// interface (version 2 or later) with the composer's window as the parent of
// whatever the portal shows, else xdg-open of a mailto: link we build (MailtoUrl.h),
// as one argument, without a shell. The mail program takes the message; the
// person sends it from there.
#pragma once

#include <string>

// The name the desktop shows for its default mail program ("Thunderbird Mail"),
// or empty when it has none.
std::string DefaultMailProgramName();

// Whether a message can be handed over at all: the desktop has a default mail
// program (the portal hands over to the same one).
bool HasMailProgram();
