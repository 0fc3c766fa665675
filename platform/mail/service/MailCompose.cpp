// Building a message with GMime (MailCompose.h). Every field is held to bounds
// that GMime survives before it is parsed, and the finished text is checked
// line by line before it may leave.
#include <gmime/gmime.h>
#include <netdb.h>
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

#include "BoundedFile.h"
#include "GLibOwners.h"
#include "MailCompose.h"
#include "MailSettings.h"
#include "TextEncoding.h"

namespace {

using ParserOptions = Owned<GMimeParserOptions, g_mime_parser_options_free>;
using FormatOptions = Owned<GMimeFormatOptions, g_mime_format_options_free>;

// /etc/mailname holds one name; anything larger is not one.
constexpr std::size_t kMailnameBound = 4096;

ParserOptions StrictAddressOptions()
{
	ParserOptions options(g_mime_parser_options_new());
	g_mime_parser_options_set_address_compliance_mode(options.get(),
		GMIME_RFC_COMPLIANCE_STRICT);
	return options;
}

// Every mailbox of a parsed list, members of groups included, in order.
void CollectMailboxes(InternetAddressList* list, std::vector<InternetAddressMailbox*>* out)
{
	const int count = internet_address_list_length(list);
	for (int i = 0; i < count; i++) {
		InternetAddress* address = internet_address_list_get_address(list, i);
		if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
			out->push_back(INTERNET_ADDRESS_MAILBOX(address));
		} else if (INTERNET_ADDRESS_IS_GROUP(address)) {
			CollectMailboxes(
				internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
		}
	}
}

// An addr-desc needs a local part and a domain; GMime also lets a bare word
// through, which would go to a local user of whichever server gets it.
bool IsFullAddress(const std::string& address)
{
	const std::size_t at = address.rfind('@');
	return at != std::string::npos && at > 0 && at + 1 < address.size();
}

// Parses one address field. On success appends its envelope addresses (domains in
// their ASCII form) and returns the list for the header; on failure returns null.
GPtr<InternetAddressList> ParseAddresses(const std::string& text,
	std::vector<std::string>* envelope)
{
	const ParserOptions options = StrictAddressOptions();
	GPtr<InternetAddressList> list(internet_address_list_parse(options.get(), text.c_str()));
	if (!list)
		return nullptr;
	std::vector<InternetAddressMailbox*> mailboxes;
	CollectMailboxes(list.get(), &mailboxes);
	std::vector<std::string> addresses;
	for (InternetAddressMailbox* mailbox : mailboxes) {
		const char* address = internet_address_mailbox_get_idn_addr(mailbox);
		if (address == nullptr || !IsFullAddress(address))
			return nullptr;
		addresses.emplace_back(address);
	}
	envelope->insert(envelope->end(), addresses.begin(), addresses.end());
	return list;
}

// Refuses an address field beyond the bounds GMime's parser survives, and one
// whose refusal GMime would leak.
bool AddressFieldInBounds(const char* name, const std::string& text, std::string* reason)
{
	if (text.empty())
		return true;
	const AddressCheck check = CheckAddressList(text);
	if (check == AddressCheck::TooDeep) {
		*reason = std::string("the ") + name + " field nests address groups more than "
			+ std::to_string(kMaxGroupDepth) + " deep";
		return false;
	}
	if (check == AddressCheck::Invalid) {
		*reason = std::string("the ") + name + " field is not a list of valid addresses";
		return false;
	}
	if (text.size() > kMaxAddressFieldBytes) {
		*reason = std::string("the ") + name + " field is " + std::to_string(text.size())
			+ " bytes long; " + std::to_string(kMaxAddressFieldBytes) + " at most";
		return false;
	}
	return true;
}

// The header field that the line at start belongs to (a folded line belongs to
// the field it continues).
std::string FieldOfLine(const std::string& header, std::size_t start)
{
	// start follows the CRLF of the line before; look for the CRLF before that.
	while (start >= 2 && (header[start] == ' ' || header[start] == '\t')) {
		const std::size_t previous = start >= 3 ? header.rfind("\r\n", start - 3) : std::string::npos;
		start = previous == std::string::npos ? 0 : previous + 2;
	}
	const std::size_t colon = header.find(':', start);
	return header.substr(start, colon == std::string::npos ? 0 : colon - start);
}

// A header line that starts a field: a name of printable characters, then a colon.
bool StartsField(const std::string& header, std::size_t start, std::size_t end)
{
	const std::size_t colon = header.find(':', start);
	if (colon == std::string::npos || colon >= end || colon == start)
		return false;
	return std::all_of(header.begin() + std::ptrdiff_t(start), header.begin() + std::ptrdiff_t(colon),
		[](unsigned char c) { return c > ' ' && c < 127; });
}

// What is wrong with the header of the text as GMime wrote it; empty when nothing
// is. Every line is within kMaxLineBytes and either starts a field or continues one
// (a word GMime could not fold may come out too long, or broken over a line that
// continues nothing).
std::string HeaderProblem(const std::string& text)
{
	const std::size_t end = text.find("\r\n\r\n");
	const std::string header = text.substr(0, end == std::string::npos ? text.size() : end + 2);
	std::size_t start = 0;
	std::string field;
	while (start < header.size()) {
		std::size_t lineEnd = header.find("\r\n", start);
		if (lineEnd == std::string::npos)
			lineEnd = header.size();
		const bool continues = header[start] == ' ' || header[start] == '\t';
		if (!continues && !StartsField(header, start, lineEnd)) {
			return "the " + (field.empty() ? std::string("message") : field + " field")
				+ " holds a word that cannot be folded into header lines";
		}
		if (!continues)
			field = FieldOfLine(header, start);
		if (lineEnd - start > kMaxLineBytes) {
			return "the " + FieldOfLine(header, start) + " field holds a word too long for "
				"one header line (" + std::to_string(kMaxLineBytes) + " bytes)";
		}
		start = lineEnd + 2;
	}
	return {};
}

// Debian's convention: the mail domain of this machine, alone on the first line of
// /etc/mailname. VEXOMAT_MAILNAME_FILE names another file (for tests).
std::string MailDomain()
{
	const char* override = std::getenv("VEXOMAT_MAILNAME_FILE");
	const std::string path = override != nullptr && *override != '\0' ? override : "/etc/mailname";
	std::string text;
	std::string why;
	if (ReadBoundedFile(path, {path, kMailnameBound}, &text, &why) != FileRead::Read)
		return {};
	std::string domain = text.substr(0, text.find('\n'));
	while (!domain.empty() && (domain.back() == '\n' || domain.back() == '\r'
			|| domain.back() == ' ' || domain.back() == '\t'))
		domain.pop_back();
	const bool name = !domain.empty() && std::all_of(domain.begin(), domain.end(),
		[](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
	return name ? domain : std::string();
}

// The host's fully qualified name: its name when that has a dot, else the
// canonical name the resolver gives it when that has one.
std::string QualifiedHostName(std::string* bare)
{
	char host[256] = {};
	if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
		return {};
	*bare = host;
	if (std::strchr(host, '.') != nullptr)
		return host;
	addrinfo hints{};
	hints.ai_flags = AI_CANONNAME;
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* raw = nullptr;
	if (getaddrinfo(host, nullptr, &hints, &raw) != 0 || raw == nullptr)
		return {};
	const Owned<addrinfo, freeaddrinfo> found(raw);
	const std::string name = found->ai_canonname != nullptr ? found->ai_canonname : "";
	return name.find('.') != std::string::npos ? name : std::string();
}

// login@domain with the domain from /etc/mailname or else the host's fully
// qualified name; a bare host name would be refused by most servers.
bool DefaultSender(std::string* sender, std::string* reason)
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
	std::string bare;
	std::string domain = MailDomain();
	if (domain.empty())
		domain = QualifiedHostName(&bare);
	if (login.empty() || domain.empty()) {
		*reason = "there is no sender address: neither /etc/mailname nor the host's name"
			+ (bare.empty() ? std::string() : " (" + bare + ")")
			+ " gives a mail domain; set From in " + MailSettingsFile::DefaultPath()
			+ " (or VEXOMAT_MAIL_FROM)";
		return false;
	}
	*sender = login + "@" + domain;
	return true;
}

// A Message-ID of 128 random bits from the kernel, never from rand.
bool RandomMessageId(const std::string& domain, std::string* id)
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

}	// namespace


// The From text: the setting, or the default sender.
bool MailSenderText(const MailSettings& settings, std::string* text, std::string* reason)
{
	if (!settings.from.empty()) {
		*text = settings.from;
		return true;
	}
	return DefaultSender(text, reason);
}

namespace {

// What a message is built from once its fields have passed: the parsed lists.
struct ParsedFields {
	GPtr<InternetAddressList> from;
	GPtr<InternetAddressList> to;
	GPtr<InternetAddressList> cc;
};

// The sender: one full address, short enough for the envelope.
status_t ValidateSender(const MailSettings& settings, OutgoingMail* mail,
	ParsedFields* parsed, std::string* reason)
{
	std::string fromText;
	if (!MailSenderText(settings, &fromText, reason))
		return B_BAD_VALUE;
	std::vector<std::string> senders;
	if (fromText.size() <= kMaxAddressFieldBytes && CheckAddressList(fromText) == AddressCheck::Valid
		&& std::strpbrk(fromText.c_str(), "\r\n") == nullptr)
		parsed->from = ParseAddresses(fromText, &senders);
	if (!parsed->from || senders.size() != 1) {
		*reason = settings.from.empty()
			? "the login and mail domain give no valid sender address; set From in "
				+ MailSettingsFile::DefaultPath() + " (or VEXOMAT_MAIL_FROM)"
			: settings.fromSource + " is not one valid address";
		return B_BAD_VALUE;
	}
	mail->sender = senders.front();
	if (mail->sender.size() > kMaxEnvelopeAddressBytes) {
		*reason = "the sender address is longer than " + std::to_string(kMaxEnvelopeAddressBytes)
			+ " bytes";
		return B_BAD_VALUE;
	}
	return B_OK;
}

// Every field within the bounds GMime survives, before it may parse one.
status_t ValidateBounds(const MailFields& fields, std::string* reason)
{
	const struct {
		const char* name;
		const std::string& text;
	} addressFields[] = {{"To", fields.to}, {"Cc", fields.cc}, {"Bcc", fields.bcc}};
	for (const auto& field : addressFields) {
		if (!AddressFieldInBounds(field.name, field.text, reason))
			return B_BAD_VALUE;
	}
	if (fields.hasSubject && fields.subject.size() > kMaxSubjectBytes) {
		*reason = "the Subject field is " + std::to_string(fields.subject.size())
			+ " bytes long; " + std::to_string(kMaxSubjectBytes) + " at most";
		return B_BAD_VALUE;
	}
	if (fields.body.size() > kMaxBodyBytes) {
		*reason = "the body is " + std::to_string(fields.body.size()) + " bytes long; "
			+ std::to_string(kMaxBodyBytes >> 20) + " MiB at most";
		return B_BAD_VALUE;
	}
	return B_OK;
}

// One address field into the envelope. Each envelope address goes out in a command
// line of its own ("RCPT TO:<...>", or an argument of sendmail's), which must fit
// the line limit too.
GPtr<InternetAddressList> ParseRecipients(const char* name, const std::string& text,
	std::vector<std::string>* recipients, std::string* reason)
{
	const std::size_t first = recipients->size();
	GPtr<InternetAddressList> list = ParseAddresses(text, recipients);
	if (!list) {
		*reason = std::string("the ") + name + " field is not a list of valid addresses";
		return list;
	}
	for (std::size_t i = first; i < recipients->size(); i++) {
		if ((*recipients)[i].size() > kMaxEnvelopeAddressBytes) {
			*reason = std::string("the ") + name + " field holds an address longer than "
				+ std::to_string(kMaxEnvelopeAddressBytes) + " bytes";
			return nullptr;
		}
	}
	return list;
}

status_t ValidateRecipients(const MailFields& fields, OutgoingMail* mail, ParsedFields* parsed,
	std::string* reason)
{
	if (!fields.to.empty()
		&& !(parsed->to = ParseRecipients("To", fields.to, &mail->recipients, reason)))
		return B_BAD_VALUE;
	if (!fields.cc.empty()
		&& !(parsed->cc = ParseRecipients("Cc", fields.cc, &mail->recipients, reason)))
		return B_BAD_VALUE;
	if (!fields.bcc.empty() && !ParseRecipients("Bcc", fields.bcc, &mail->recipients, reason))
		return B_BAD_VALUE;
	if (mail->recipients.empty()) {
		*reason = "the message has no recipient";
		return B_BAD_VALUE;
	}
	return B_OK;
}

// Stage one: the fields checked and parsed, the envelope filled in.
status_t Validate(const MailSettings& settings, const MailFields& fields, OutgoingMail* mail,
	ParsedFields* parsed, std::string* reason)
{
	status_t status = ValidateSender(settings, mail, parsed, reason);
	if (status == B_OK)
		status = ValidateBounds(fields, reason);
	if (status == B_OK)
		status = ValidateRecipients(fields, mail, parsed, reason);
	return status;
}

// The body part. B_ISO1_CONVERSION: ISO-8859-1 when every character fits, else
// UTF-8. Every line end becomes one LF, which GMime writes as CRLF: a lone CR
// would be encoded as "=0D" and could make one encoded line of any length.
GPtr<GMimeTextPart> BodyPart(const std::string& text, bool* addedLineEnd)
{
	const std::string body = with_lf_line_ends(text);
	const bool latin1 = fits_iso_8859_1(body);
	std::string bytes = latin1 ? utf8_to_iso_8859_1(body) : body;
	*addedLineEnd = !bytes.empty() && bytes.back() != '\n';
	if (*addedLineEnd)
		bytes += '\n';
	GPtr<GMimeTextPart> part(g_mime_text_part_new_with_subtype("plain"));
	const GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
	const GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(),
		GMIME_CONTENT_ENCODING_DEFAULT));
	g_mime_part_set_content(GMIME_PART(part.get()), content.get());
	g_mime_text_part_set_charset(part.get(), latin1 ? "iso-8859-1" : "utf-8");
	// Quoted-printable keeps every line of the body far below 998 bytes.
	g_mime_part_set_content_encoding(GMIME_PART(part.get()),
		GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
	return part;
}

// Stage two: the message object, its header from the parsed fields.
GPtr<GMimeMessage> Build(const MailFields& fields, const OutgoingMail& mail,
	const ParsedFields& parsed, bool* addedLineEnd, std::string* reason)
{
	std::string messageId;
	if (!RandomMessageId(mail.sender.substr(mail.sender.rfind('@') + 1), &messageId)) {
		*reason = std::string("no random bytes for the Message-ID: ") + std::strerror(errno);
		return nullptr;
	}
	GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
	internet_address_list_append(g_mime_message_get_from(message.get()), parsed.from.get());
	if (parsed.to)
		internet_address_list_append(
			g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO), parsed.to.get());
	if (parsed.cc)
		internet_address_list_append(
			g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC), parsed.cc.get());
	if (fields.hasSubject && !fields.subject.empty())
		g_mime_message_set_subject(message.get(), fields.subject.c_str(), "utf-8");
	const GDateTimePtr now(g_date_time_new_now_local());
	g_mime_message_set_date(message.get(), now.get());
	g_mime_message_set_message_id(message.get(), messageId.c_str());
	const GPtr<GMimeTextPart> part = BodyPart(fields.body, addedLineEnd);
	g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(part.get()));
	return message;
}

// Stage three: the message as text with CRLF line ends.
bool Serialise(GMimeMessage* message, std::string* text)
{
	const FormatOptions format(g_mime_format_options_new());
	g_mime_format_options_set_newline_format(format.get(), GMIME_NEWLINE_FORMAT_DOS);
	const GText written(g_mime_object_to_string(GMIME_OBJECT(message), format.get()));
	if (!written)
		return false;
	*text = written.get();
	return true;
}

// Stage four: the text as it may leave. The last line of a body without a final
// line break was encoded with one; that break becomes a soft line break, so the
// message still ends in CRLF and the body decodes to exactly what was given.
status_t Check(bool addedLineEnd, std::string* text, std::string* reason)
{
	if (std::string problem = HeaderProblem(*text); !problem.empty()) {
		*reason = std::move(problem);
		return B_BAD_VALUE;
	}
	if (!addedLineEnd)
		return B_OK;
	if (text->size() < 2 || text->compare(text->size() - 2, 2, "\r\n") != 0) {
		*reason = "the message could not be written";
		return B_ERROR;
	}
	text->insert(text->size() - 2, "=");
	return B_OK;
}

// One address field's bare addresses, as typed (a domain is not made ASCII: the
// mail program shows it to the person).
bool BareAddresses(const char* name, const std::string& text, std::vector<std::string>* out,
	std::string* reason)
{
	if (text.empty())
		return true;
	if (!AddressFieldInBounds(name, text, reason))
		return false;
	const ParserOptions options = StrictAddressOptions();
	const GPtr<InternetAddressList> list(internet_address_list_parse(options.get(), text.c_str()));
	std::vector<InternetAddressMailbox*> mailboxes;
	if (list)
		CollectMailboxes(list.get(), &mailboxes);
	for (InternetAddressMailbox* mailbox : mailboxes) {
		const char* address = internet_address_mailbox_get_addr(mailbox);
		if (address == nullptr || !IsFullAddress(address)) {
			mailboxes.clear();
			break;
		}
		out->emplace_back(address);
	}
	if (mailboxes.empty()) {
		*reason = std::string("the ") + name + " field is not a list of valid addresses";
		return false;
	}
	return true;
}

}	// namespace

status_t MailProgramFields(const MailFields& fields, MailtoFields* out, std::string* reason)
{
	MailtoFields result;
	if (!BareAddresses("To", fields.to, &result.to, reason)
		|| !BareAddresses("Cc", fields.cc, &result.cc, reason)
		|| !BareAddresses("Bcc", fields.bcc, &result.bcc, reason))
		return B_BAD_VALUE;
	if (result.to.empty() && result.cc.empty() && result.bcc.empty()) {
		*reason = "the message has no recipient";
		return B_BAD_VALUE;
	}
	result.subject = fields.hasSubject ? fields.subject : std::string();
	result.body = fields.body;
	*out = std::move(result);
	return B_OK;
}

status_t ComposeMailWith(const MailSettings& settings, const MailFields& fields,
	OutgoingMail* mail, std::string* reason)
{
	OutgoingMail result;
	ParsedFields parsed;
	if (const status_t valid = Validate(settings, fields, &result, &parsed, reason); valid != B_OK)
		return valid;
	bool addedLineEnd = false;
	const GPtr<GMimeMessage> message = Build(fields, result, parsed, &addedLineEnd, reason);
	if (!message)
		return B_ERROR;
	if (!Serialise(message.get(), &result.text)) {
		*reason = "the message could not be written";
		return B_ERROR;
	}
	if (const status_t checked = Check(addedLineEnd, &result.text, reason); checked != B_OK)
		return checked;
	*mail = std::move(result);
	return B_OK;
}

status_t ComposeMail(const MailFields& fields, OutgoingMail* mail, std::string* reason)
{
	MailSettings settings;
	if (!MailSettings::Resolve(&settings, reason))
		return B_BAD_VALUE;
	return ComposeMailWith(settings, fields, mail, reason);
}
