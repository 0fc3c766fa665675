#include "Handler.h"

BHandler::BHandler(const char* name)
{
	SetName(name);
}

BHandler::~BHandler() = default;

void BHandler::MessageReceived(BMessage*)
{
}

void BHandler::SetName(const char* name)
{
	fHasName = name != nullptr;
	fName.SetTo(name != nullptr ? name : "");
}
