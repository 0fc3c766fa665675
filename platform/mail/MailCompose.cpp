// The mail service module: builds a message with GMime and delivers it with
// libcurl (SMTP) or the sendmail program. Loaded by the mail kit on the first
// Compose or Send (MailService.h); nothing here runs before that.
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
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "MailKeyring.h"
#include "MailService.h"
#include "MailSettings.h"
#include "MailTransport.h"
#include "SmtpAccount.h"
#include "TextEncoding.h"

namespace {

const MailServiceHost* sHost = nullptr;

// While a test mail is sent on a thread, that thread's failure reports are
// collected for the settings window instead of going to the program's report.
// A map under a lock, not a thread_local: TLS of a module loaded with dlopen is
// allocated lazily by the dynamic loader, out of sight of the thread sanitizer.
std::mutex sCaptureLock;
std::map<std::thread::id, std::string*> sCaptures;

std::string* capture_of_this_thread()
{
	const std::lock_guard<std::mutex> hold(sCaptureLock);
	const auto found = sCaptures.find(std::this_thread::get_id());
	return found != sCaptures.end() ? found->second : nullptr;
}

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

// An addr-desc needs a local part and a domain; GMime also lets a bare word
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

// Debian's convention: the mail domain of this machine, alone on the first line of
// /etc/mailname. VEXOMAT_MAILNAME_FILE names another file (for tests).
std::string mail_domain()
{
	const char* override = std::getenv("VEXOMAT_MAILNAME_FILE");
	const std::string path = override != nullptr && *override != '\0' ? override : "/etc/mailname";
	FILE* file = std::fopen(path.c_str(), "re");
	if (file == nullptr)
		return {};
	char line[256] = {};
	const bool read = std::fgets(line, sizeof line, file) != nullptr;
	std::fclose(file);
	if (!read)
		return {};
	std::string domain = line;
	while (!domain.empty() && (domain.back() == '\n' || domain.back() == '\r'
			|| domain.back() == ' ' || domain.back() == '\t'))
		domain.pop_back();
	const bool name = !domain.empty() && std::all_of(domain.begin(), domain.end(),
		[](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
	return name ? domain : std::string();
}

// The host's fully qualified name: its name when that has a dot, else the
// canonical name the resolver gives it when that has one.
std::string qualified_host_name(std::string* bare)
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
	addrinfo* found = nullptr;
	if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
		return {};
	std::string name = found->ai_canonname != nullptr ? found->ai_canonname : "";
	freeaddrinfo(found);
	return name.find('.') != std::string::npos ? name : std::string();
}

// login@domain with the domain from /etc/mailname or else the host's fully
// qualified name; a bare host name would be refused by most servers.
bool default_sender(std::string* sender, std::string* reason)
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
	std::string domain = mail_domain();
	if (domain.empty())
		domain = qualified_host_name(&bare);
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

// The From text: the setting, or the default sender.
bool sender_text(const MailSettings& settings, std::string* text, std::string* reason)
{
	if (!settings.from.empty()) {
		*text = settings.from;
		return true;
	}
	return default_sender(text, reason);
}

status_t compose_with(const MailSettings& settings, const MailFields& fields, OutgoingMail* mail,
	std::string* reason)
{
	OutgoingMail result;

	// The sender: one full address.
	std::string fromText;
	if (!sender_text(settings, &fromText, reason))
		return B_BAD_VALUE;
	std::vector<std::string> senders;
	GPtr<InternetAddressList> from = parse_addresses(fromText, &senders);
	if (!from || senders.size() != 1 || std::strpbrk(fromText.c_str(), "\r\n") != nullptr) {
		*reason = settings.from.empty()
			? "the login and mail domain give no valid sender address; set From in "
				+ MailSettingsFile::DefaultPath() + " (or VEXOMAT_MAIL_FROM)"
			: settings.fromSource + " is not one valid address";
		return B_BAD_VALUE;
	}
	result.sender = senders.front();

	GPtr<InternetAddressList> to;
	GPtr<InternetAddressList> cc;
	if (!fields.to.empty() && !(to = parse_addresses(fields.to, &result.recipients))) {
		*reason = "the To field is not a list of valid addresses";
		return B_BAD_VALUE;
	}
	if (!fields.cc.empty() && !(cc = parse_addresses(fields.cc, &result.recipients))) {
		*reason = "the Cc field is not a list of valid addresses";
		return B_BAD_VALUE;
	}
	if (!fields.bcc.empty() && !parse_addresses(fields.bcc, &result.recipients)) {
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
	if (fields.hasSubject && !fields.subject.empty())
		g_mime_message_set_subject(message.get(), fields.subject.c_str(), "utf-8");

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
	const bool latin1 = fits_iso_8859_1(fields.body);
	std::string bodyBytes = latin1 ? utf8_to_iso_8859_1(fields.body) : fields.body;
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


status_t compose_mail(const MailFields& fields, OutgoingMail* mail, std::string* reason)
{
	MailSettings settings;
	if (!MailSettings::Resolve(&settings, reason))
		return B_BAD_VALUE;
	return compose_with(settings, fields, mail, reason);
}

status_t deliver(const OutgoingMail& mail, MailSettings& settings)
{
	if (settings.smtpUrl.empty())
		return send_by_sendmail(mail, settings);
	find_mail_credentials(&settings, mail_cancelled);
	return send_by_smtp(mail, settings);
}

status_t send_mail(const OutgoingMail& mail)
{
	MailSettings settings;
	std::string reason;
	if (!MailSettings::Resolve(&settings, &reason)) {
		report_mail_failure("not sent: " + reason);
		return B_BAD_VALUE;
	}
	return deliver(mail, settings);
}

status_t send_test(const MailAccount& account, const MailPassword& password,
	MailTestResult* result)
{
	std::string captured;
	{
		const std::lock_guard<std::mutex> hold(sCaptureLock);
		sCaptures[std::this_thread::get_id()] = &captured;
	}
	struct Release {
		~Release()
		{
			const std::lock_guard<std::mutex> hold(sCaptureLock);
			sCaptures.erase(std::this_thread::get_id());
		}
	} release;
	*result = MailTestResult();

	MailSettings settings;
	std::string reason;
	if (!MailSettings::FromAccount(account, MailSettingsFile::DefaultPath(), &settings, &reason)) {
		result->status = B_BAD_VALUE;
		result->reason = reason;
		return result->status;
	}
	MailFields fields;
	if (!sender_text(settings, &fields.to, &reason)) {
		result->status = B_BAD_VALUE;
		result->reason = reason;
		return result->status;
	}
	fields.subject = "Vexomat test mail";
	fields.hasSubject = true;
	fields.body = "This is a test mail from Vexomat's mail settings.\n"
		"Your flames can go out this way.\n";
	OutgoingMail mail;
	result->status = compose_with(settings, fields, &mail, &reason);
	if (result->status != B_OK) {
		result->reason = reason;
		return result->status;
	}
	settings.credentials.password = password;
	ServerKey stale;
	take_untrusted_key(&stale);	// one an earlier send on this thread met
	result->status = deliver(mail, settings);
	if (result->status != B_OK) {
		result->reason = captured;
		ServerKey key;
		if (take_untrusted_key(&key)) {
			result->untrustedCertificate = true;
			result->fingerprint = key.fingerprint;
			result->pin = key.pin;
		}
	}
	return result->status;
}

const MailService kService = {compose_mail, send_mail, send_test};

}	// namespace

// The transports ask the program's cancel flag and report through the program, so
// that a cancel reaches a transfer running here.
bool mail_cancelled()
{
	return sHost->cancelled();
}

void report_mail_failure(const std::string& what)
{
	if (std::string* capture = capture_of_this_thread(); capture != nullptr)
		*capture += (capture->empty() ? "" : "; ") + what;
	else
		sHost->report(what);
}

extern "C" __attribute__((visibility("default"))) const MailService*
vexomat_mail_service_v2(const MailServiceHost* host)
{
	// Called once, by the loader, which keeps g_mime_init's seeding of the C
	// library's rand from reaching the flame engine's random state.
	sHost = host;
	g_mime_init();
	return &kService;
}
