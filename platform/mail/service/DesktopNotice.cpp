#include "DesktopNotice.h"

#include <gio/gio.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "GLibOwners.h"
#include "SessionBus.h"

namespace {

constexpr int kCallTimeoutMs = 2000;
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kSettingsProgram[] = "vexomat-mail-settings";
constexpr char kSettingsAction[] = "mail-settings";

using ConnectionPtr = GPtr<GDBusConnection>;
using VariantPtr = Owned<GVariant, g_variant_unref>;
// g_variant_get_strv's list: the block is the caller's, the texts are the variant's.
using StrvBlock = Owned<const gchar*, g_free>;

// The notifier thread's state. The reasons come in under the lock (not through
// GLib, so that every hand-over stays visible to the thread sanitizer); the rest
// is touched on that thread only, or made before it starts and never changed.
struct Notifier {
	GMainContext* context = nullptr;
	std::string address;
	std::mutex lock;
	std::deque<std::string> waiting;
	ConnectionPtr connection;
	guint32 shown = 0;	// the notification on screen, replaced by the next one
	// What the service gave just before the action, so that the settings window
	// may take the focus (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID).
	std::string activationToken;
};

// vexomat-mail-settings beside the running program, else as PATH finds it.
std::string SettingsProgram()
{
	char self[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
	if (length > 0) {
		std::string path(self, std::size_t(length));
		path.erase(path.rfind('/') + 1);
		path += kSettingsProgram;
		if (access(path.c_str(), X_OK) == 0)
			return path;
	}
	return kSettingsProgram;
}

// Started without a shell and not waited for: GLib's double fork leaves it to init.
void OpenMailSettings(const std::string& activationToken)
{
	std::string program = SettingsProgram();
	char* argv[] = {program.data(), nullptr};
	// Each step takes the list and gives back the one to go on with.
	char** envp = g_get_environ();
	for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
		envp = activationToken.empty() ? g_environ_unsetenv(envp, name)
			: g_environ_setenv(envp, name, activationToken.c_str(), TRUE);
	}
	const GStrvPtr environment(envp);
	const GSpawnFlags flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL);
	GError* raw = nullptr;
	if (!g_spawn_async(nullptr, argv, envp, flags, nullptr, nullptr, nullptr, &raw)) {
		const GErrorPtr error(raw);
		std::fprintf(stderr, "vexomat: cannot start %s: %s\n", program.c_str(), error->message);
	}
}

void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
	GVariant* parameters, gpointer data)
{
	Notifier* notifier = static_cast<Notifier*>(data);
	guint32 id = 0;
	const gchar* text = nullptr;
	if (g_str_equal(name, "ActivationToken")
		&& g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
		g_variant_get(parameters, "(u&s)", &id, &text);
		if (id != 0 && id == notifier->shown)
			notifier->activationToken = text;
	} else if (g_str_equal(name, "ActionInvoked")
		&& g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
		g_variant_get(parameters, "(u&s)", &id, &text);
		if (id != 0 && id == notifier->shown
			&& (g_str_equal(text, "default") || g_str_equal(text, kSettingsAction)))
			OpenMailSettings(notifier->activationToken);
		notifier->activationToken.clear();
	} else if (g_str_equal(name, "NotificationClosed")
		&& g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
		g_variant_get(parameters, "(uu)", &id, nullptr);
		if (id == notifier->shown)
			notifier->shown = 0;
	}
}

// The bus connection, made (and the service's signals listened to) on first use
// and again after the bus went away; false when there is no bus to reach.
bool Connect(Notifier* notifier)
{
	if (notifier->connection && !g_dbus_connection_is_closed(notifier->connection.get()))
		return true;
	notifier->connection.reset();
	notifier->shown = 0;
	GError* raw = nullptr;
	GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
		notifier->address.c_str(), GDBusConnectionFlags(
			G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
			| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr, nullptr, &raw);
	const GErrorPtr error(raw);
	if (connection == nullptr)
		return false;
	notifier->connection.reset(connection);
	g_dbus_connection_set_exit_on_close(connection, FALSE);
	g_dbus_connection_signal_subscribe(connection, kService, kService, nullptr, kPath,
		nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, notifier, nullptr);
	return true;
}

VariantPtr Call(Notifier* notifier, const char* method, GVariant* parameters,
	const char* replyType)
{
	GError* raw = nullptr;
	GVariant* reply = g_dbus_connection_call_sync(notifier->connection.get(), kService, kPath,
		kService, method, parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
		kCallTimeoutMs, nullptr, &raw);
	const GErrorPtr error(raw);
	return VariantPtr(reply);
}

// Whether the service reads the body as markup, where "<" and "&" mean something.
bool TakesMarkup(Notifier* notifier)
{
	const VariantPtr reply = Call(notifier, "GetCapabilities", nullptr, "(as)");
	if (!reply)
		return false;
	const VariantPtr list(g_variant_get_child_value(reply.get(), 0));
	gsize count = 0;
	const StrvBlock names(g_variant_get_strv(list.get(), &count));
	for (gsize i = 0; i < count; i++) {
		if (g_str_equal(names.get()[i], "body-markup"))
			return true;
	}
	return false;
}

GVariant* NotifyParameters(guint32 replaces, const std::string& body)
{
	GVariantBuilder actions;
	g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
	for (const char* item : {"default", "Mail Settings", kSettingsAction, "Mail Settings"})
		g_variant_builder_add(&actions, "s", item);
	GVariantBuilder hints;
	g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
	g_variant_builder_add(&hints, "{sv}", "desktop-entry",
		g_variant_new_string("org.vexomat.Vexomat"));
	g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
	return g_variant_new("(susssasa{sv}i)", "Vexomat", replaces, "org.vexomat.Vexomat",
		"Your mail was not sent", body.c_str(), &actions, &hints, -1);
}

void Post(Notifier* notifier, const std::string& reason)
{
	if (!Connect(notifier))
		return;
	std::string body = reason;
	if (TakesMarkup(notifier)) {
		const GText escaped(g_markup_escape_text(reason.c_str(), -1));
		body = escaped.get();
	}
	const VariantPtr reply = Call(notifier, "Notify", NotifyParameters(notifier->shown, body),
		"(u)");
	if (reply)
		g_variant_get(reply.get(), "(u)", &notifier->shown);
}

gboolean PostWaiting(gpointer data)
{
	Notifier* notifier = static_cast<Notifier*>(data);
	for (;;) {
		std::string reason;
		{
			const std::lock_guard<std::mutex> hold(notifier->lock);
			if (notifier->waiting.empty())
				return G_SOURCE_REMOVE;
			reason = std::move(notifier->waiting.front());
			notifier->waiting.pop_front();
		}
		Post(notifier, reason);
	}
}

void RunNotifier(Notifier* notifier)
{
	g_main_context_push_thread_default(notifier->context);
	GMainLoop* loop = g_main_loop_new(notifier->context, FALSE);
	g_main_loop_run(loop);
}

// The notifier, started with the first notice; null without a session bus.
Notifier* TheNotifier()
{
	static std::mutex lock;
	static Notifier* notifier = nullptr;
	const std::lock_guard<std::mutex> hold(lock);
	if (notifier != nullptr)
		return notifier;
	std::string address = SessionBusAddress();
	if (address.empty())
		return nullptr;
	auto* made = new Notifier;
	made->address = std::move(address);
	made->context = g_main_context_new();
	try {
		std::thread(RunNotifier, made).detach();
	} catch (const std::system_error&) {
		g_main_context_unref(made->context);
		delete made;
		return nullptr;
	}
	notifier = made;
	return notifier;
}

}	// namespace

void PostMailNotice(const char* reason)
{
	Notifier* notifier = TheNotifier();
	if (notifier == nullptr || reason == nullptr)
		return;
	{
		const std::lock_guard<std::mutex> hold(notifier->lock);
		notifier->waiting.emplace_back(reason);
	}
	g_main_context_invoke(notifier->context, PostWaiting, notifier);
}
