// The hand-over to the person's mail program (MailProgram.h): the portal's
// ComposeEmail when the session bus has the portal, else xdg-open with the link;
// xdg-open too when the portal refuses the fields themselves (it calls some valid
// addresses, such as a&b@example.org, no e-mail address) and has done nothing.
// Both run on the sending thread: the portal in a main context of its own on a
// connection of its own, xdg-open as a child without a shell. xdg-utils' generic
// xdg-open runs the mail program in the foreground, so an xdg-open still running
// after a few seconds has started it with the link: that counts as taken, and the
// child is left to end in its own time.
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "GLibOwners.h"
#include "MailProgram.h"
#include "MailHost.h"
#include "MailTransport.h"
#include "SessionBus.h"

extern char** environ;

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kEmail[] = "org.freedesktop.portal.Email";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
// Addresses, Cc and Bcc came with version 2.
constexpr guint32 kLeastEmailVersion = 2;
// xdg-open fails within this when it finds no program; past it, it runs one.
constexpr auto kXdgOpenSettles = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(50);

using ConnectionPtr = GPtr<GDBusConnection>;
using VariantPtr = Owned<GVariant, g_variant_unref>;
using ContextPtr = Owned<GMainContext, g_main_context_unref>;

// What the portal answered: not there (or too old), the fields refused before
// anything was done (the portal takes fewer addresses than mail does), or the
// Request's response.
enum class PortalAnswer { Absent, Invalid, Taken, Refused, Closed, NoAnswer, Cancelled };

struct Request {
	bool answered = false;
	guint32 response = 2;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
	GVariant* parameters, gpointer data)
{
	auto* request = static_cast<Request*>(data);
	if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
		return;
	g_variant_get(parameters, "(u@a{sv})", &request->response, nullptr);
	request->answered = true;
}

ConnectionPtr ConnectToSessionBus()
{
	const std::string address = SessionBusAddress();
	if (address.empty())
		return nullptr;
	GError* raw = nullptr;
	GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address.c_str(),
		GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
			| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr, nullptr, &raw);
	const GErrorPtr error(raw);
	if (connection != nullptr)
		g_dbus_connection_set_exit_on_close(connection, FALSE);
	return ConnectionPtr(connection);
}

guint32 EmailVersion(GDBusConnection* connection, int timeoutMs)
{
	GError* raw = nullptr;
	const VariantPtr reply(g_dbus_connection_call_sync(connection, kPortal, kPortalPath,
		"org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kEmail, "version"),
		G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &raw));
	const GErrorPtr error(raw);
	if (!reply)
		return 0;
	VariantPtr value;
	{
		GVariant* inner = nullptr;
		g_variant_get(reply.get(), "(v)", &inner);
		value.reset(inner);
	}
	return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)
		? g_variant_get_uint32(value.get()) : 0;
}

GVariant* StringList(const std::vector<std::string>& texts)
{
	GVariantBuilder list;
	g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
	for (const std::string& text : texts)
		g_variant_builder_add(&list, "s", text.c_str());
	return g_variant_builder_end(&list);
}

GVariant* ComposeParameters(const MailtoFields& fields, const std::string& parentWindow,
	const std::string& token)
{
	GVariantBuilder options;
	g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
	g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
	const struct {
		const char* name;
		const std::vector<std::string>& addresses;
	} lists[] = {{"addresses", fields.to}, {"cc", fields.cc}, {"bcc", fields.bcc}};
	for (const auto& [name, addresses] : lists) {
		if (!addresses.empty())
			g_variant_builder_add(&options, "{sv}", name, StringList(addresses));
	}
	if (!fields.subject.empty())
		g_variant_builder_add(&options, "{sv}", "subject",
			g_variant_new_string(fields.subject.c_str()));
	if (!fields.body.empty())
		g_variant_builder_add(&options, "{sv}", "body", g_variant_new_string(fields.body.c_str()));
	return g_variant_new("(sa{sv})", parentWindow.c_str(), &options);
}

// The Request's path as the portal makes it from our name and the token, so that
// its Response is listened to before the call can send it.
std::string RequestPath(GDBusConnection* connection, const std::string& token)
{
	std::string sender = g_dbus_connection_get_unique_name(connection);
	sender.erase(0, 1);
	for (char& c : sender) {
		if (c == '.')
			c = '_';
	}
	return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

std::string NewToken()
{
	static std::atomic<unsigned> count{0};
	return "vexomat" + std::to_string(getpid()) + "_" + std::to_string(++count);
}

// Runs context until the request is answered, the time is up or sending is
// cancelled.
PortalAnswer AwaitResponse(GMainContext* context, const Request& request, int timeoutMs)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	while (!request.answered) {
		if (SendCancelled())
			return PortalAnswer::Cancelled;
		if (std::chrono::steady_clock::now() >= deadline)
			return PortalAnswer::NoAnswer;
		GSource* tick = g_timeout_source_new(guint(kPoll.count()));
		g_source_set_callback(tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
		g_source_attach(tick, context);
		g_main_context_iteration(context, TRUE);
		g_source_destroy(tick);
		g_source_unref(tick);
	}
	switch (request.response) {
		case 0:
			return PortalAnswer::Taken;
		case 1:
			return PortalAnswer::Closed;
		default:
			return PortalAnswer::Refused;
	}
}

PortalAnswer ComposeThroughPortal(GDBusConnection* connection, GMainContext* context,
	const MailtoFields& fields, const std::string& parentWindow, int timeoutMs,
	std::string* refusal)
{
	const std::string token = NewToken();
	Request request;
	const guint subscription = g_dbus_connection_signal_subscribe(connection, kPortal, kRequest,
		"Response", RequestPath(connection, token).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
		OnResponse, &request, nullptr);
	GError* raw = nullptr;
	const VariantPtr reply(g_dbus_connection_call_sync(connection, kPortal, kPortalPath, kEmail,
		"ComposeEmail", ComposeParameters(fields, parentWindow, token), G_VARIANT_TYPE("(o)"),
		G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &raw));
	const GErrorPtr error(raw);
	PortalAnswer answer = PortalAnswer::Refused;
	if (reply) {
		answer = AwaitResponse(context, request, timeoutMs);
	} else if (error) {
		const GText name(g_dbus_error_get_remote_error(error.get()));
		if (name && g_str_equal(name.get(), "org.freedesktop.portal.Error.InvalidArgument"))
			answer = PortalAnswer::Invalid;
		g_dbus_error_strip_remote_error(error.get());
		*refusal = error->message;
	}
	g_dbus_connection_signal_unsubscribe(connection, subscription);
	return answer;
}

// The portal's answer, or Absent when the session has no portal with Email 2.
PortalAnswer TryPortal(const MailtoFields& fields, const std::string& parentWindow,
	int timeoutMs, std::string* refusal)
{
	const ContextPtr context(g_main_context_new());
	g_main_context_push_thread_default(context.get());
	PortalAnswer answer = PortalAnswer::Absent;
	{
		const ConnectionPtr connection = ConnectToSessionBus();
		if (connection && EmailVersion(connection.get(), timeoutMs) >= kLeastEmailVersion)
			answer = ComposeThroughPortal(connection.get(), context.get(), fields, parentWindow,
				timeoutMs, refusal);
		if (connection)
			g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
	}
	// What the connection left queued here goes with the context.
	while (g_main_context_iteration(context.get(), FALSE)) {
	}
	g_main_context_pop_thread_default(context.get());
	return answer;
}

std::string XdgOpenFailure(int status)
{
	if (WIFSIGNALED(status))
		return std::string("xdg-open was killed by signal ") + strsignal(WTERMSIG(status));
	switch (WEXITSTATUS(status)) {
		case 3:
			return "xdg-open lacks a tool it needs (status 3)";
		case 4:
			return "xdg-open could not start the mail program (status 4)";
		default:
			return "xdg-open failed with status " + std::to_string(WEXITSTATUS(status));
	}
}

// Waits for xdg-open: B_OK when it ended well or is still running the mail
// program once it has settled.
status_t AwaitXdgOpen(pid_t pid)
{
	const auto settled = std::chrono::steady_clock::now() + kXdgOpenSettles;
	while (std::chrono::steady_clock::now() < settled && !SendCancelled()) {
		int status = 0;
		const pid_t ended = waitpid(pid, &status, WNOHANG);
		if (ended == pid) {
			if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
				return B_OK;
			ReportSendFailure("not handed to your mail program: " + XdgOpenFailure(status));
			return B_ERROR;
		}
		if (ended < 0 && errno != EINTR) {
			ReportSendFailure(std::string("not handed to your mail program: xdg-open cannot be "
				"waited for: ") + std::strerror(errno));
			return B_ERROR;
		}
		std::this_thread::sleep_for(kPoll);
	}
	try {
		std::thread([pid] {
			int status = 0;
			while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
			}
		}).detach();
	} catch (const std::system_error&) {
	}
	return B_OK;
}

status_t OpenWithXdgOpen(const std::string& url)
{
	std::string program = "xdg-open";
	std::string argument = url;
	char* argv[] = {program.data(), argument.data(), nullptr};
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t noSignals;
	sigemptyset(&noSignals);
	posix_spawnattr_setsigmask(&attributes, &noSignals);
	sigset_t defaults;
	sigemptyset(&defaults);
	sigaddset(&defaults, SIGPIPE);
	posix_spawnattr_setsigdefault(&attributes, &defaults);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
	pid_t pid = -1;
	const int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
	posix_spawnattr_destroy(&attributes);
	posix_spawn_file_actions_destroy(&actions);
	if (error != 0) {
		ReportSendFailure("not handed to your mail program: xdg-open cannot be started ("
			+ std::string(std::strerror(error)) + "); install xdg-utils, or choose another way "
			"of sending in Vexomat Mail Settings");
		return B_ERROR;
	}
	return AwaitXdgOpen(pid);
}

}	// namespace

status_t SendByMailProgram(const MailtoFields& fields, const std::string& parentWindow,
	int timeout)
{
	if (const std::size_t length = MailtoUrlLength(fields); length > kMaxMailtoBytes) {
		ReportSendFailure("not handed to your mail program: the message is too long to hand "
			"over (" + std::to_string(length) + " bytes as a mailto: link, "
			+ std::to_string(kMaxMailtoBytes) + " at most), so copy the text from the message "
			"body into your mail program yourself");
		return B_BAD_VALUE;
	}
	const int timeoutMs = timeout * 1000;
	std::string refusal;
	switch (TryPortal(fields, parentWindow, timeoutMs, &refusal)) {
		case PortalAnswer::Taken:
			return B_OK;
		case PortalAnswer::Cancelled:
			ReportSendFailure("sending was cancelled");
			return B_CANCELED;
		case PortalAnswer::Closed:
			ReportSendFailure("not handed to your mail program: the desktop's mail dialog was "
				"closed without choosing a mail program");
			return B_ERROR;
		case PortalAnswer::Refused:
			ReportSendFailure("not handed to your mail program: the desktop portal could not "
				"open one" + (refusal.empty() ? std::string() : " (" + refusal + ")") + "; choose a default mail program in your desktop's settings, or choose "
				"another way of sending in Vexomat Mail Settings");
			return B_ERROR;
		case PortalAnswer::NoAnswer:
			ReportSendFailure("not handed to your mail program: the desktop portal gave no "
				"answer within " + std::to_string(timeout) + " seconds");
			return B_TIMED_OUT;
		case PortalAnswer::Invalid:
			if (HasMailProgram())
				break;
			ReportSendFailure("not handed to your mail program: the desktop portal refused "
				"it (" + refusal + "), and the desktop has no default program for mailto: "
				"links to give it to directly");
			return B_BAD_VALUE;
		case PortalAnswer::Absent:
			break;
	}
	if (!HasMailProgram()) {
		ReportSendFailure("not handed to your mail program: this desktop has no mail portal "
			"and no default program for mailto: links; choose a default mail program in your "
			"desktop's settings, or choose another way of sending in Vexomat Mail Settings");
		return B_ERROR;
	}
	return OpenWithXdgOpen(MailtoUrl(fields));
}
