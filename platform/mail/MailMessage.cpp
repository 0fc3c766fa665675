/*
 * Collects the fields of one mail and passes a copy of them to the mail service, which is loaded
 * when first needed. The first refused field or body sticks, and both Compose and Send return it
 * before they load anything. Send reports the failures it meets here, while the service reports
 * those of its own send.
 */
#include "MailMessage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FailureNotice.h"
#include "MailFailureReport.h"
#include "MailService.h"
#include "ParentWindow.h"

namespace {

// "To: " → "to"; the colon and trailing blanks are optional.
std::string field_key(const char* field)
{
	std::string key(field);
	while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
		key.pop_back();
	if (!key.empty() && key.back() == ':')
		key.pop_back();
	// The cast through unsigned char matters: tolower is undefined for negative values, which
	// bytes above 127 can be.
	std::transform(key.begin(), key.end(), key.begin(),
		[](unsigned char c) { return char(std::tolower(c)); });
	return key;
}

}	// namespace


status_t BMailMessage::Refuse(status_t error, std::string reason)
{
	// The caller gets this call's error, but the first one is kept, as later ones may only follow
	// from it. Nothing here resets it.
	if (fError == B_OK) {
		fError = error;
		fErrorReason = std::move(reason);
	}
	return error;
}

status_t BMailMessage::AddHeaderField(const char* field, const char* value, bool clobber)
{
	if (field == nullptr || value == nullptr)
		return Refuse(B_BAD_VALUE, "a header field without a name or a value");

	const std::string key = field_key(field);
	std::string* slot = nullptr;
	std::string name;
	if (key == "to") {
		slot = &fTo;
		name = "To";
	} else if (key == "cc") {
		slot = &fCc;
		name = "Cc";
	} else if (key == "bcc") {
		slot = &fBcc;
		name = "Bcc";
	} else if (key == "subject") {
		slot = &fSubject;
		name = "Subject";
	} else {
		return Refuse(B_BAD_VALUE, "unsupported header field \"" + to_valid_utf8_string(field,
			std::strlen(field)) + "\"");
	}

	// A line break would let the value start header fields of its own.
	if (std::strpbrk(value, "\r\n") != nullptr)
		return Refuse(B_BAD_VALUE, "a line break in the " + name + " field is refused");

	const std::string text = to_valid_utf8_string(value, std::strlen(value));
	// A subject grows without a separator ("Re: " then "flames" gives "Re: flames"), address lists
	// with one ("ann" then "bob" gives "ann, bob"). fHasSubject tells an empty subject from none.
	if (slot == &fSubject) {
		if (clobber || !fHasSubject)
			fSubject = text;
		else
			fSubject += text;
		fHasSubject = true;
	} else if (clobber || slot->empty()) {
		*slot = text;
	} else {
		*slot += ", " + text;
	}
	return B_OK;
}

status_t BMailMessage::AddContent(const char* text, int32 length, uint32 encoding, bool clobber)
{
	if (encoding != B_ISO1_CONVERSION)
		return Refuse(B_BAD_VALUE, "unsupported body conversion");
	// Checked before the cast to size_t below, where -1 would become a huge length.
	if (length < 0 || (text == nullptr && length > 0))
		return Refuse(B_BAD_VALUE, "a body without text");
	std::string body = to_valid_utf8_string(text, std::size_t(length));
	if (clobber)
		fBody = std::move(body);
	else
		fBody += body;
	return B_OK;
}

status_t BMailMessage::Compose(OutgoingMail* mail) const
{
	// The reason is dropped: a caller of Compose gets the status alone, and nothing is reported.
	std::string reason;
	return Build(mail, &reason);
}

status_t BMailMessage::Build(OutgoingMail* mail, std::string* reason) const
{
	if (fError != B_OK) {
		*reason = fErrorReason;
		return fError;
	}
	std::string error;
	const MailService* service = LoadedMailService(&error);
	if (service == nullptr) {
		*reason = "the mail service cannot be loaded: " + error;
		return B_ERROR;
	}
	return service->compose(Fields(), mail, reason);
}

MailFields BMailMessage::Fields() const
{
	MailFields fields;
	fields.to = fTo;
	fields.cc = fCc;
	fields.bcc = fBcc;
	fields.subject = fSubject;
	fields.hasSubject = fHasSubject;
	fields.body = fBody;
	// Asked for at each call, not kept, so it names the window of this send.
	fields.parentWindow = ParentWindowHandle();
	return fields;
}

status_t BMailMessage::Send(bool, bool)
{
	if (MailCancelled()) {
		ReportMailFailure("sending was cancelled");
		return B_CANCELED;
	}
	if (fError != B_OK) {
		ReportMailFailure("not sent: " + fErrorReason);
		return fError;
	}
	std::string error;
	const MailService* service = LoadedMailService(&error);
	if (service == nullptr) {
		ReportMailFailure("not sent: the mail service cannot be loaded: " + error);
		return B_ERROR;
	}
	// No report on failure here, since the service has already made one; a second would repeat it
	// in the log.
	const status_t sent = service->send(Fields());
	if (sent == B_OK)
		NoticeMailDelivered();
	return sent;
}

void BMailMessage::CancelAll()
{
	CancelAllMail();
}
