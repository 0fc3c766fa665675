// SMTP submission through libcurl's multi interface, so the wait for the server can
// be cut short by a cancel. Credentials come from the keyring, ~/.netrc or the URL
// itself (SmtpAccount.cpp) and are never printed; failures name the server as
// scheme://host:port only.
#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

#include "MailTransport.h"
#include "SmtpAccount.h"

namespace {

struct UrlDeleter {
	void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
	void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
	void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
	void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlFree {
	void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlFree>;

CurlText url_part(CURLU* url, CURLUPart part)
{
	char* text = nullptr;
	if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
		return nullptr;
	return CurlText(text);
}

}	// namespace

bool is_loopback_host(std::string host)
{
	std::transform(host.begin(), host.end(), host.begin(),
		[](unsigned char c) { return char(std::tolower(c)); });
	if (host == "localhost" || host == "localhost.")
		return true;
	if (host.size() > 2 && host.front() == '[' && host.back() == ']')
		host = host.substr(1, host.size() - 2);
	in_addr v4{};
	if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
		return (ntohl(v4.s_addr) >> 24) == 127;
	in6_addr v6{};
	if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
		return IN6_IS_ADDR_LOOPBACK(&v6);
	return false;
}

namespace {

struct Upload {
	const std::string* text;
	std::size_t sent = 0;
};

std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* data)
{
	auto* upload = static_cast<Upload*>(data);
	const std::size_t left = upload->text->size() - upload->sent;
	const std::size_t n = std::min(left, size * count);
	std::memcpy(buffer, upload->text->data() + upload->sent, n);
	upload->sent += n;
	return n;
}

// libcurl waits for the server's answer to the end of the message, and for its
// answer to QUIT, inside loops of its own; this callback (run at least once a
// second) is how a cancel or the end of the time allowed reaches them there.
int check_progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	const auto* deadline = static_cast<const std::chrono::steady_clock::time_point*>(data);
	return mail_cancelled() || std::chrono::steady_clock::now() >= *deadline ? 1 : 0;
}

void global_init()
{
	static std::once_flag once;
	std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}	// namespace

status_t send_by_smtp(const OutgoingMail& mail, const MailSettings& settings)
{
	global_init();

	// Take the URL apart first: its scheme and host decide the TLS rule, and only
	// scheme, host and port may ever be shown.
	std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
	if (!url || curl_url_set(url.get(), CURLUPART_URL, settings.smtpUrl.c_str(), 0) != CURLUE_OK) {
		report_mail_failure("the server URL is not a valid URL");
		return B_BAD_VALUE;
	}
	const CurlText scheme = url_part(url.get(), CURLUPART_SCHEME);
	const CurlText host = url_part(url.get(), CURLUPART_HOST);
	const std::string schemeText = scheme ? scheme.get() : "";
	if ((schemeText != "smtp" && schemeText != "smtps") || !host) {
		report_mail_failure("the server URL must be an smtp:// or smtps:// URL");
		return B_BAD_VALUE;
	}
	std::string server = schemeText + "://" + host.get();
	if (const CurlText port = url_part(url.get(), CURLUPART_PORT))
		server += std::string(":") + port.get();
	const bool loopback = is_loopback_host(host.get());

	std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
	std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
	if (!easy || !multi) {
		report_mail_failure("cannot set up an SMTP transfer");
		return B_NO_MEMORY;
	}

	std::unique_ptr<curl_slist, ListDeleter> recipients;
	for (const std::string& recipient : mail.recipients) {
		curl_slist* list = curl_slist_append(recipients.get(), recipient.c_str());
		if (list == nullptr) {
			report_mail_failure("cannot set up an SMTP transfer");
			return B_NO_MEMORY;
		}
		recipients.release();
		recipients.reset(list);
	}

	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeout);
	Upload upload{&mail.text};
	char errorText[CURL_ERROR_SIZE] = {};
	CURL* e = easy.get();
	curl_easy_setopt(e, CURLOPT_CURLU, url.get());
	curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
	curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
	curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
	curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
	// Off loopback a plain smtp:// server must offer STARTTLS or nothing is sent.
	curl_easy_setopt(e, CURLOPT_USE_SSL, long(loopback ? CURLUSESSL_TRY : CURLUSESSL_ALL));
	curl_easy_setopt(e, CURLOPT_TIMEOUT, long(settings.timeout));
	curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, long(settings.timeout));
	// Also bounds the wait for each answer, which libcurl's own default would let
	// run for two minutes after the message has been sent.
	curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(settings.timeout));
	curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
	curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, check_progress);
	curl_easy_setopt(e, CURLOPT_XFERINFODATA, &deadline);
	curl_easy_setopt(e, CURLOPT_MAIL_FROM, mail.sender.c_str());
	curl_easy_setopt(e, CURLOPT_MAIL_RCPT, recipients.get());
	curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
	curl_easy_setopt(e, CURLOPT_READFUNCTION, read_upload);
	curl_easy_setopt(e, CURLOPT_READDATA, &upload);
	curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(mail.text.size()));
	if (std::string why; !set_smtp_account_options(e, settings, &why)) {
		report_mail_failure("not sent to " + server + ": " + why);
		return B_BAD_VALUE;
	}

	curl_multi_add_handle(multi.get(), e);
	CURLcode result = CURLE_OK;
	bool done = false;
	bool cancelled = false;
	while (!done) {
		if (mail_cancelled()) {
			cancelled = true;
			break;
		}
		int running = 0;
		if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
			result = CURLE_FAILED_INIT;
			break;
		}
		int queued = 0;
		while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
			if (message->msg == CURLMSG_DONE) {
				result = message->data.result;
				done = true;
			}
		}
		if (!done && running == 0) {
			result = CURLE_FAILED_INIT;
			break;
		}
		// A short wait so a cancel is seen within a tenth of a second.
		if (!done)
			curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
	}
	curl_multi_remove_handle(multi.get(), e);

	if (cancelled || (result == CURLE_ABORTED_BY_CALLBACK && mail_cancelled())) {
		report_mail_failure("sending to " + server + " was cancelled");
		return B_CANCELED;
	}
	if (result == CURLE_ABORTED_BY_CALLBACK) {
		report_mail_failure("sending to " + server + " took longer than "
			+ std::to_string(settings.timeout) + " s");
		return B_TIMED_OUT;
	}
	if (result != CURLE_OK) {
		std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
		if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_PINNEDPUBKEYNOTMATCH)
			detail += explain_untrusted_server(server, settings);
		if (!settings.credentials.note.empty())
			detail += " (" + settings.credentials.note + ")";
		report_mail_failure("sending to " + server + " failed: " + detail);
		return result == CURLE_OPERATION_TIMEDOUT ? B_TIMED_OUT : B_ERROR;
	}
	return B_OK;
}
