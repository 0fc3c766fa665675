#include "MailMessage.h"

#include <gmime/gmime.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "MailSettings.h"
#include "MailTransport.h"

namespace {

// g_mime_init seeds the C library's rand with the time, and rand's sequence
// belongs to the flame engine. GMime is therefore set up once, before main, with
// the seed sent into a scratch state; the engine's state is put back untouched.
struct GMimeSetUp {
	GMimeSetUp()
	{
		static char scratch[128];
		char* engineState = initstate(1, scratch, sizeof scratch);
		g_mime_init();
		setstate(engineState);
	}
};
const GMimeSetUp sGMimeSetUp;

template<typename T>
struct GObjectDeleter {
	void operator()(T* object) const { g_object_unref(object); }
};
template<typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
	void operator()(char* text) const { g_free(text); }
};

struct ParserOptionsDeleter {
	void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};
using ParserOptions = std::unique_ptr<GMimeParserOptions, ParserOptionsDeleter>;

ParserOptions strict_address_options()
{
	ParserOptions options(g_mime_parser_options_new());
	g_mime_parser_options_set_address_compliance_mode(options.get(),
		GMIME_RFC_COMPLIANCE_STRICT);
	return options;
}

// Every mailbox of a parsed list, members of groups included, in order.
void collect_mailboxes(InternetAddressList* list, std::vector<InternetAddressMailbox*>* out)
{
	const int count = internet_address_list_length(list);
	for (int i = 0; i < count; i++) {
		InternetAddress* address = internet_address_list_get_address(list, i);
		if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
			out->push_back(INTERNET_ADDRESS_MAILBOX(address));
		} else if (INTERNET_ADDRESS_IS_GROUP(address)) {
			collect_mailboxes(
				internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
		}
	}
}

// An addr-spec needs a local part and a domain; GMime also lets a bare word
// through, which would go to a local user of whichever server gets it.
bool is_full_address(const std::string& address)
{
	const std::size_t at = address.rfind('@');
	return at != std::string::npos && at > 0 && at + 1 < address.size();
}

// Parses one address field. On success appends its envelope addresses (domains in
// their ASCII form) and returns the list for the header; on failure returns null.
GPtr<InternetAddressList> parse_addresses(const std::string& text,
	std::vector<std::string>* envelope)
{
	const ParserOptions options = strict_address_options();
	GPtr<InternetAddressList> list(internet_address_list_parse(options.get(), text.c_str()));
	if (!list)
		return nullptr;
	std::vector<InternetAddressMailbox*> mailboxes;
	collect_mailboxes(list.get(), &mailboxes);
	std::vector<std::string> addresses;
	for (InternetAddressMailbox* mailbox : mailboxes) {
		const char* address = internet_address_mailbox_get_idn_addr(mailbox);
		if (address == nullptr || !is_full_address(address))
			return nullptr;
		addresses.emplace_back(address);
	}
	envelope->insert(envelope->end(), addresses.begin(), addresses.end());
	return list;
}

std::string default_sender()
{
	std::string login;
	std::vector<char> buffer(16384);
	passwd entry{};
	passwd* found = nullptr;
	if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0
		&& found != nullptr && found->pw_name != nullptr) {
		login = found->pw_name;
	} else if (const char* user = std::getenv("USER"); user != nullptr) {
		login = user;
	}
	char host[256] = {};
	if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
		std::snprintf(host, sizeof host, "localhost");
	return login + "@" + host;
}

// A Message-ID of 128 random bits from the kernel, never from rand.
bool random_message_id(const std::string& domain, std::string* id)
{
	unsigned char bytes[16];
	std::size_t filled = 0;
	while (filled < sizeof bytes) {
		const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		filled += std::size_t(got);
	}
	static const char kHex[] = "0123456789abcdef";
	id->clear();
	for (const unsigned char byte : bytes) {
		*id += kHex[byte >> 4];
		*id += kHex[byte & 0x0F];
	}
	*id += "@" + domain;
	return true;
}

// "To: " → "to"; the colon and trailing blanks are optional.
std::string field_key(const char* field)
{
	std::string key(field);
	while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
		key.pop_back();
	if (!key.empty() && key.back() == ':')
		key.pop_back();
	std::transform(key.begin(), key.end(), key.begin(),
		[](unsigned char c) { return char(std::tolower(c)); });
	return key;
}

}	// namespace

status_t BMailMessage::Refuse(status_t error, std::string reason)
{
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
	std::string reason;
	return Build(mail, &reason);
}

status_t BMailMessage::Build(OutgoingMail* mail, std::string* reason) const
{
	if (fError != B_OK) {
		*reason = fErrorReason;
		return fError;
	}

	const MailSettings settings = MailSettings::FromEnvironment();
	OutgoingMail result;

	// The sender: one full address.
	const std::string fromText = settings.from.empty() ? default_sender() : settings.from;
	std::vector<std::string> senders;
	GPtr<InternetAddressList> from = parse_addresses(fromText, &senders);
	if (!from || senders.size() != 1 || std::strpbrk(fromText.c_str(), "\r\n") != nullptr) {
		*reason = settings.from.empty()
			? "the login and host name give no valid sender address; set VEXOMAT_MAIL_FROM"
			: "VEXOMAT_MAIL_FROM is not one valid address";
		return B_BAD_VALUE;
	}
	result.sender = senders.front();

	GPtr<InternetAddressList> to;
	GPtr<InternetAddressList> cc;
	if (!fTo.empty() && !(to = parse_addresses(fTo, &result.recipients))) {
		*reason = "the To field is not a list of valid addresses";
		return B_BAD_VALUE;
	}
	if (!fCc.empty() && !(cc = parse_addresses(fCc, &result.recipients))) {
		*reason = "the Cc field is not a list of valid addresses";
		return B_BAD_VALUE;
	}
	if (!fBcc.empty() && !parse_addresses(fBcc, &result.recipients)) {
		*reason = "the Bcc field is not a list of valid addresses";
		return B_BAD_VALUE;
	}
	if (result.recipients.empty()) {
		*reason = "the message has no recipient";
		return B_BAD_VALUE;
	}

	GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
	internet_address_list_append(g_mime_message_get_from(message.get()), from.get());
	if (to)
		internet_address_list_append(
			g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO), to.get());
	if (cc)
		internet_address_list_append(
			g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC), cc.get());
	if (fHasSubject && !fSubject.empty())
		g_mime_message_set_subject(message.get(), fSubject.c_str(), "utf-8");

	GDateTime* now = g_date_time_new_now_local();
	g_mime_message_set_date(message.get(), now);
	g_date_time_unref(now);

	std::string messageId;
	if (!random_message_id(result.sender.substr(result.sender.rfind('@') + 1), &messageId)) {
		*reason = std::string("no random bytes for the Message-ID: ") + std::strerror(errno);
		return B_ERROR;
	}
	g_mime_message_set_message_id(message.get(), messageId.c_str());

	// B_ISO1_CONVERSION: ISO-8859-1 when every character fits, else UTF-8.
	const bool latin1 = fits_iso_8859_1(fBody);
	std::string bodyBytes = latin1 ? utf8_to_iso_8859_1(fBody) : fBody;
	const bool addedLineEnd = !bodyBytes.empty() && bodyBytes.back() != '\n';
	if (addedLineEnd)
		bodyBytes += '\n';
	GPtr<GMimeTextPart> part(g_mime_text_part_new_with_subtype("plain"));
	GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bodyBytes.data(),
		bodyBytes.size()));
	GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(),
		GMIME_CONTENT_ENCODING_DEFAULT));
	g_mime_part_set_content(GMIME_PART(part.get()), content.get());
	g_mime_text_part_set_charset(part.get(), latin1 ? "iso-8859-1" : "utf-8");
	// Quoted-printable keeps every line of the body far below 998 bytes.
	g_mime_part_set_content_encoding(GMIME_PART(part.get()),
		GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
	g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(part.get()));

	GMimeFormatOptions* format = g_mime_format_options_new();
	g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
	std::unique_ptr<char, GFreeDeleter> text(
		g_mime_object_to_string(GMIME_OBJECT(message.get()), format));
	g_mime_format_options_free(format);
	if (!text) {
		*reason = "the message could not be written";
		return B_ERROR;
	}
	result.text = text.get();
	// The last line of a body without a final line break was encoded with one; that
	// break becomes a soft line break, so the message still ends in CRLF and the body
	// decodes to exactly what was given.
	if (addedLineEnd) {
		if (result.text.size() < 2 || result.text.compare(result.text.size() - 2, 2, "\r\n") != 0) {
			*reason = "the message could not be written";
			return B_ERROR;
		}
		result.text.insert(result.text.size() - 2, "=");
	}

	*mail = std::move(result);
	return B_OK;
}

status_t BMailMessage::Send(bool, bool)
{
	if (mail_cancelled()) {
		report_mail_failure("sending was cancelled");
		return B_CANCELED;
	}
	OutgoingMail mail;
	std::string reason;
	const status_t composed = Build(&mail, &reason);
	if (composed != B_OK) {
		report_mail_failure("not sent: " + reason);
		return composed;
	}

	const MailSettings settings = MailSettings::FromEnvironment();
	if (!settings.smtpUrl.empty())
		return send_by_smtp(mail, settings);
	return send_by_sendmail(mail, settings);
}

void BMailMessage::CancelAll()
{
	cancel_all_mail();
}
