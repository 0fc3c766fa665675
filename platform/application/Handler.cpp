/*
 * Registers each handler under a token for its lifetime and remembers whether its name was null or
 * merely empty.
 */
#include "Handler.h"

#include "LooperPort.h"

BHandler::BHandler(const char* name)
	:
	fToken(BPrivate::RegisterHandler(this))
{
	SetName(name);
}

BHandler::~BHandler()
{
	BPrivate::UnregisterHandler(fToken);
}

void BHandler::MessageReceived(BMessage*)
{
}

void BHandler::SetName(const char* name)
{
	fHasName = name != nullptr;
	fName.SetTo(name != nullptr ? name : "");
}
