// SMTP submission through libcurl's multi interface, so the wait for the server can
// be cut short by a cancel. Credentials come from the keyring, ~/.netrc or the URL
// itself (SmtpAccount.cpp) and are never printed; failures name the server as
// scheme://host:port only.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <regex>
#include <string_view>
#include <thread>
#include <vector>

#include "MailHost.h"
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

CurlText UrlPart(CURLU* url, CURLUPart part)
{
	char* text = nullptr;
	if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
		return nullptr;
	return CurlText(text);
}

}	// namespace

bool IsLoopbackHost(std::string host)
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

std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* data)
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
int CheckProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	const auto* deadline = static_cast<const std::chrono::steady_clock::time_point*>(data);
	return SendCancelled() || std::chrono::steady_clock::now() >= *deadline ? 1 : 0;
}

// libcurl waits for the server's answer to the end of the message inside a loop
// of its own that looks at the progress callback only once a second. The watch
// cuts that wait short: the moment the send is cancelled or its time is up, it
// shuts the transfer's sockets down, so every wait on them ends at once. The
// sockets are opened and closed through it, so it never touches a descriptor
// that has been closed (and perhaps reused).
class SocketWatch {
public:
	explicit SocketWatch(std::chrono::steady_clock::time_point deadline)
		:
		fDeadline(deadline),
		fThread([this] { Watch(); })
	{
	}

	~SocketWatch()
	{
		{
			const std::lock_guard<std::mutex> lock(fMutex);
			fDone = true;
		}
		fWake.notify_all();
		fThread.join();
	}

	SocketWatch(const SocketWatch&) = delete;
	SocketWatch& operator=(const SocketWatch&) = delete;

	static curl_socket_t Open(void* data, curlsocktype, curl_sockaddr* address)
	{
		auto* watch = static_cast<SocketWatch*>(data);
		const std::lock_guard<std::mutex> lock(watch->fMutex);
		if (watch->fCut)
			return CURL_SOCKET_BAD;
		const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC,
			address->protocol);
		if (fd >= 0)
			watch->fSockets.push_back(fd);
		return fd >= 0 ? fd : CURL_SOCKET_BAD;
	}

	static int Close(void* data, curl_socket_t fd)
	{
		auto* watch = static_cast<SocketWatch*>(data);
		const std::lock_guard<std::mutex> lock(watch->fMutex);
		watch->fSockets.erase(std::remove(watch->fSockets.begin(), watch->fSockets.end(), fd),
			watch->fSockets.end());
		return close(fd);
	}

	void Cut()
	{
		const std::lock_guard<std::mutex> lock(fMutex);
		CutLocked();
	}

private:
	void CutLocked()
	{
		fCut = true;
		for (const int fd : fSockets)
			shutdown(fd, SHUT_RDWR);
	}

	void Watch()
	{
		std::unique_lock<std::mutex> lock(fMutex);
		while (!fDone && !fCut) {
			if (SendCancelled() || std::chrono::steady_clock::now() >= fDeadline) {
				CutLocked();
				return;
			}
			fWake.wait_for(lock, std::chrono::milliseconds(20));
		}
	}

	const std::chrono::steady_clock::time_point fDeadline;
	std::mutex fMutex;
	std::condition_variable fWake;
	std::vector<int> fSockets;
	bool fDone = false;
	bool fCut = false;
	std::thread fThread;
};

void GlobalInit()
{
	static std::once_flag once;
	std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

// The server's replies as libcurl reads them (it hands each line to its debug
// callback), so that a refusal can be given in the server's own words: the last
// reply before QUIT, with every line of a multi-line reply. Kept within a bound
// however much a server says; cleaning it is the failure report's job.
class ServerReplies {
public:
	static int Take(CURL*, curl_infotype type, char* data, std::size_t size, void* self)
	{
		auto* replies = static_cast<ServerReplies*>(self);
		const std::string_view text(data, size);
		if (type == CURLINFO_HEADER_OUT && text.substr(0, 4) == "QUIT")
			replies->fQuitting = true;
		else if (type == CURLINFO_HEADER_IN && !replies->fQuitting)
			replies->TakeText(text);
		return 0;
	}

	// "550 5.7.1 <jane@example.org>: Relay access denied" when the last reply was
	// a refusal (a 4xx or 5xx code); its lines' texts joined by blanks. Else empty.
	std::string LastRefusal() const
	{
		if (fCode.empty() || (fCode[0] != '4' && fCode[0] != '5'))
			return {};
		return fCode + " " + fText;
	}

private:
	static constexpr std::size_t kMostReplyBytes = 4 * 1024;

	void TakeText(std::string_view text)
	{
		for (std::size_t end = text.find('\n'); end != std::string_view::npos;
				end = text.find('\n')) {
			fLine.append(text.substr(0, end));
			TakeLine();
			fLine.clear();
			text.remove_prefix(end + 1);
		}
		if (fLine.size() + text.size() <= kMostReplyBytes)
			fLine.append(text);
	}

	// "250-first", "250 last": the blank after the code ends a reply, a "-" goes on.
	void TakeLine()
	{
		if (!fLine.empty() && fLine.back() == '\r')
			fLine.pop_back();
		const bool coded = fLine.size() >= 3 && std::all_of(fLine.begin(), fLine.begin() + 3,
			[](unsigned char c) { return std::isdigit(c); });
		const std::string code = coded ? fLine.substr(0, 3) : std::string();
		const std::string text = fLine.substr(coded ? std::min<std::size_t>(4, fLine.size()) : 0);
		if (fWhole) {
			fCode = code;
			fText = text;
		} else if (fText.size() + text.size() < kMostReplyBytes) {
			fText += (fText.empty() ? "" : " ") + text;
		}
		fWhole = !coded || fLine.size() == 3 || fLine[3] != '-';
	}

	std::string fLine;	// a line not yet ended
	std::string fCode;	// of the reply being read, or of the last whole one
	std::string fText;
	bool fWhole = true;	// fCode and fText are a whole reply
	bool fQuitting = false;	// what comes after QUIT says nothing about the mail
};

// The server as a reason names it: scheme://host[:port], never a login.
struct ServerName {
	std::unique_ptr<CURLU, UrlDeleter> url;
	std::string shown;
	bool loopback = false;
};

bool ParseServer(const std::string& text, ServerName* server)
{
	server->url.reset(curl_url());
	if (!server->url || curl_url_set(server->url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
		ReportSendFailure("the server URL is not a valid URL");
		return false;
	}
	const CurlText scheme = UrlPart(server->url.get(), CURLUPART_SCHEME);
	const CurlText host = UrlPart(server->url.get(), CURLUPART_HOST);
	const std::string schemeText = scheme ? scheme.get() : "";
	if ((schemeText != "smtp" && schemeText != "smtps") || !host) {
		ReportSendFailure("the server URL must be an smtp:// or smtps:// URL");
		return false;
	}
	server->shown = schemeText + "://" + host.get();
	if (const CurlText port = UrlPart(server->url.get(), CURLUPART_PORT))
		server->shown += std::string(":") + port.get();
	server->loopback = IsLoopbackHost(host.get());
	return true;
}

// What one transfer needs to live as long as it runs.
struct Transfer {
	Transfer(const OutgoingMail& mail, const MailSettings& settings)
		:
		deadline(Clock::now() + std::chrono::seconds(settings.timeout)),
		watch(deadline),
		upload{&mail.text}
	{
	}

	const Clock::time_point deadline;
	// Before the handles, which close their sockets through it when they go.
	SocketWatch watch;
	std::unique_ptr<CURL, EasyDeleter> easy{curl_easy_init()};
	std::unique_ptr<CURLM, MultiDeleter> multi{curl_multi_init()};
	std::unique_ptr<curl_slist, ListDeleter> recipients;
	Upload upload;
	ServerReplies replies;
	char errorText[CURL_ERROR_SIZE] = {};
};

bool AddRecipients(const OutgoingMail& mail, Transfer* transfer)
{
	for (const std::string& recipient : mail.recipients) {
		curl_slist* list = curl_slist_append(transfer->recipients.get(), recipient.c_str());
		if (list == nullptr)
			return false;
		transfer->recipients.release();
		transfer->recipients.reset(list);
	}
	return true;
}

void SetTransferOptions(const OutgoingMail& mail, const MailSettings& settings,
	const ServerName& server, Transfer* transfer)
{
	CURL* e = transfer->easy.get();
	curl_easy_setopt(e, CURLOPT_CURLU, server.url.get());
	curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
	curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
	// Verbose only so that the server's replies reach ServerReplies: with a debug
	// callback of its own libcurl prints nothing.
	curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
	curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, ServerReplies::Take);
	curl_easy_setopt(e, CURLOPT_DEBUGDATA, &transfer->replies);
	curl_easy_setopt(e, CURLOPT_ERRORBUFFER, transfer->errorText);
	// Off loopback a plain smtp:// server must offer STARTTLS or nothing is sent.
	curl_easy_setopt(e, CURLOPT_USE_SSL, long(server.loopback ? CURLUSESSL_TRY : CURLUSESSL_ALL));
	curl_easy_setopt(e, CURLOPT_TIMEOUT, long(settings.timeout));
	curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, long(settings.timeout));
	// Also bounds the wait for each answer, which libcurl's own default would let
	// run for two minutes after the message has been sent.
	curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(settings.timeout));
	curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
	curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, CheckProgress);
	curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer->deadline);
	curl_easy_setopt(e, CURLOPT_MAIL_FROM, mail.sender.c_str());
	curl_easy_setopt(e, CURLOPT_MAIL_RCPT, transfer->recipients.get());
	curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
	curl_easy_setopt(e, CURLOPT_READFUNCTION, ReadUpload);
	curl_easy_setopt(e, CURLOPT_READDATA, &transfer->upload);
	curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(mail.text.size()));
	curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, SocketWatch::Open);
	curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &transfer->watch);
	curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, SocketWatch::Close);
	curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &transfer->watch);
}

enum class Outcome { Done, Cancelled, Broken };

// Runs the transfer until it ends or is cancelled; *result is curl's verdict.
Outcome RunTransfer(Transfer* transfer, CURLcode* result)
{
	CURLM* multi = transfer->multi.get();
	curl_multi_add_handle(multi, transfer->easy.get());
	Outcome outcome = Outcome::Broken;
	for (;;) {
		if (SendCancelled()) {
			outcome = Outcome::Cancelled;
			break;
		}
		int running = 0;
		if (curl_multi_perform(multi, &running) != CURLM_OK)
			break;
		int queued = 0;
		while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
			if (message->msg == CURLMSG_DONE) {
				*result = message->data.result;
				outcome = Outcome::Done;
			}
		}
		if (outcome == Outcome::Done || running == 0)
			break;
		// A short wait so a cancel is seen within a tenth of a second.
		curl_multi_poll(multi, nullptr, 0, 100, nullptr);
	}
	// A transfer ended early must not wait for the server on its way out.
	if (outcome != Outcome::Done || *result != CURLE_OK)
		transfer->watch.Cut();
	curl_multi_remove_handle(multi, transfer->easy.get());
	return outcome;
}

// curl's words without the time it took ("after 12 ms"): a person learns nothing
// from it, and it changes from one try to the next.
std::string WithoutTiming(std::string text)
{
	static const std::regex kTiming(" after [0-9]+ (ms|milliseconds)");
	return std::regex_replace(text, kTiming, "");
}

// What to do when the server wanted a login the account could not give.
std::string MissingLogin(const MailCredentials& credentials, const std::string& server)
{
	const std::string whose = credentials.user.empty() ? "" : " for " + credentials.user;
	return "; the server asks for a password, and none was found" + whose + " at " + server
		+ ": set it in Vexomat Mail Settings (it goes in the keyring), or in ~/.netrc";
}

std::string FailureDetail(CURLcode result, const Transfer& transfer,
	const MailSettings& settings, const ServerName& server)
{
	std::string detail = WithoutTiming(transfer.errorText[0] != '\0' ? transfer.errorText
		: curl_easy_strerror(result));
	long code = 0;
	curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &code);
	if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_PINNEDPUBKEYNOTMATCH)
		detail += ExplainUntrustedServer(server.shown, settings);
	else if (code == 530 && settings.credentials.password.Empty())
		detail += MissingLogin(settings.credentials, server.shown);
	if (!settings.credentials.note.empty())
		detail += " (" + settings.credentials.note + ")";
	// The server's own words often say what to do (relay, quota, a block list).
	if (const std::string refusal = transfer.replies.LastRefusal(); !refusal.empty())
		detail += "; the server said: " + refusal;
	return detail;
}

status_t Verdict(Outcome outcome, CURLcode result, const Transfer& transfer,
	const MailSettings& settings, const ServerName& server)
{
	if (outcome == Outcome::Done && result == CURLE_OK)
		return B_OK;
	if (outcome == Outcome::Cancelled || SendCancelled()) {
		ReportSendFailure("sending to " + server.shown + " was cancelled");
		return B_CANCELED;
	}
	const bool late = Clock::now() >= transfer.deadline;
	if (result == CURLE_ABORTED_BY_CALLBACK || late) {
		ReportSendFailure("sending to " + server.shown + " took longer than "
			+ std::to_string(settings.timeout) + " s");
		return B_TIMED_OUT;
	}
	if (outcome == Outcome::Broken)
		result = CURLE_FAILED_INIT;
	ReportSendFailure("sending to " + server.shown + " failed: "
		+ FailureDetail(result, transfer, settings, server));
	return result == CURLE_OPERATION_TIMEDOUT ? B_TIMED_OUT : B_ERROR;
}

}	// namespace

status_t SendBySmtp(const OutgoingMail& mail, const MailSettings& settings)
{
	GlobalInit();
	// Take the URL apart first: its scheme and host decide the TLS rule, and only
	// scheme, host and port may ever be shown.
	ServerName server;
	if (!ParseServer(settings.smtpUrl, &server))
		return B_BAD_VALUE;
	Transfer transfer(mail, settings);
	if (!transfer.easy || !transfer.multi || !AddRecipients(mail, &transfer)) {
		ReportSendFailure("cannot set up an SMTP transfer");
		return B_NO_MEMORY;
	}
	SetTransferOptions(mail, settings, server, &transfer);
	if (std::string why; !SetSmtpAccountOptions(transfer.easy.get(), settings, &why)) {
		ReportSendFailure("not sent to " + server.shown + ": " + why);
		return B_BAD_VALUE;
	}
	CURLcode result = CURLE_OK;
	const Outcome outcome = RunTransfer(&transfer, &result);
	return Verdict(outcome, result, transfer, settings, server);
}
