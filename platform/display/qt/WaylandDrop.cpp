// Drops from other programs on Wayland, received by the display itself.
//
// Qt reads a drop's data on the main thread, one offered type at a time, and
// waits up to a second for each type the source does not serve; the window is
// frozen meanwhile, and a large drop freezes it for as long as it takes. So the
// display binds a data device of its own on Qt's connection, on an event queue
// of its own: the compositor tells it of every drag that Qt hears of, with an
// offer of its own. That holds for the compositors built on wlroots, which send
// a drag to every data device of a client; others (GNOME's, weston) send it to
// one data device only, the newest, so a second one would take every drag away
// from Qt. There the display binds none and Qt reads the drop, one type of it
// (WindowWidget.cpp). At the drop (inside Qt's delivery of it, so the source is
// asked before Qt tells it the drop is over) it asks that offer for one type, the
// best text type offered, and a thread reads the pipe. Qt still accepts the drag
// and finishes the drop; this offer only carries the data. The drop message goes
// to the window through the command queue, in the order of the drops
// (DropOrder.h).
#include "WaylandDrop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QUrl>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Display.h"
#include "DropOrder.h"
#include "DroppedText.h"

namespace display {

namespace {

// As on X11: what one drop may bring, and how long its source may say nothing.
constexpr std::size_t kDropLimit = std::size_t(512) << 20;
constexpr auto kQuietLimit = std::chrono::seconds(10);
// An offer lists its types one event each; a source that lists more than these
// is not listened to further.
constexpr std::size_t kTypeLimit = 256;

// The text of a drop, best first; Latin-1 is made UTF-8.
struct TextType {
	const char* name;
	bool latin1;
};
constexpr TextType kTextTypes[] = {
	{"text/plain;charset=utf-8", false},
	{"UTF8_STRING", false},
	{"text/plain", false},
	{"STRING", true},
	{"TEXT", false},
};
// Dragged files: toolkits offer their names as text too, but a drop of files
// carries no text. Offered, it is the one type read.
constexpr char kUriList[] = "text/uri-list";

struct Receiving {
	std::thread thread;
	int cancelFd = -1;
	wl_data_offer* offer = nullptr;
	bool arrived = false;
};

struct Drops {
	wl_display* display = nullptr;
	wl_event_queue* queue = nullptr;
	wl_registry* registry = nullptr;
	wl_data_device_manager* manager = nullptr;
	// A seat of our own, bound on our queue: Qt's is asked for nothing. A
	// compositor may offer none (a headless one, a kiosk), and Qt has no input
	// device to name then.
	wl_seat* seat = nullptr;
	bool everyDeviceHearsDrags = false;
	wl_data_device* device = nullptr;
	QMetaObject::Connection dispatching;
	// Every offer the compositor has introduced and not yet been told to forget,
	// with the types it offers.
	std::map<wl_data_offer*, std::vector<std::string>> offers;
	wl_data_offer* entered = nullptr;
	wl_data_offer* dropped = nullptr;
	std::map<uint64, Receiving> receiving;
};

Drops& TheDrops()
{
	static Drops drops;
	return drops;
}

void Forget(wl_data_offer* offer)
{
	Drops& drops = TheDrops();
	if (offer == nullptr)
		return;
	drops.offers.erase(offer);
	wl_data_offer_destroy(offer);
}

// The offers of drops whose data has come. One is forgotten only once a later
// drag has come in: the compositor drops the source of a drop when the drop's own
// offer is destroyed before the source has heard that the drop is over.
void ForgetArrived()
{
	for (auto& [sequence, receiving] : TheDrops().receiving) {
		if (receiving.arrived)
			Forget(std::exchange(receiving.offer, nullptr));
	}
	std::erase_if(TheDrops().receiving, [](const auto& entry) {
		return entry.second.offer == nullptr && entry.second.arrived;
	});
}

void OnOffer(void*, wl_data_offer* offer, const char* type)
{
	auto it = TheDrops().offers.find(offer);
	if (it != TheDrops().offers.end() && it->second.size() < kTypeLimit)
		it->second.emplace_back(type);
}

void OnSourceActions(void*, wl_data_offer*, uint32_t) {}
void OnAction(void*, wl_data_offer*, uint32_t) {}

constexpr wl_data_offer_listener kOfferListener = {OnOffer, OnSourceActions, OnAction};

void OnDataOffer(void*, wl_data_device*, wl_data_offer* offer)
{
	TheDrops().offers[offer];
	wl_data_offer_add_listener(offer, &kOfferListener, nullptr);
}

void OnEnter(void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
	wl_data_offer* offer)
{
	Drops& drops = TheDrops();
	ForgetArrived();
	if (drops.entered != offer)
		Forget(std::exchange(drops.entered, nullptr));
	// A drop never taken (one on a text field, which reads it through Qt) is
	// over once another drag comes in.
	Forget(std::exchange(drops.dropped, nullptr));
	drops.entered = offer;
}

void OnLeave(void*, wl_data_device*)
{
	Forget(std::exchange(TheDrops().entered, nullptr));
}

void OnMotion(void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {}

void OnDrop(void*, wl_data_device*)
{
	Drops& drops = TheDrops();
	drops.dropped = std::exchange(drops.entered, nullptr);
}

// The clipboard's offers are not this file's business.
void OnSelection(void*, wl_data_device*, wl_data_offer* offer)
{
	if (offer != TheDrops().entered && offer != TheDrops().dropped)
		Forget(offer);
}

constexpr wl_data_device_listener kDeviceListener = {
	OnDataOffer, OnEnter, OnLeave, OnMotion, OnDrop, OnSelection};

// A global that only compositors built on wlroots offer.
constexpr char kWlrootsGlobal[] = "zwlr_screencopy_manager_v1";

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
	Drops& drops = TheDrops();
	if (std::strcmp(interface, kWlrootsGlobal) == 0)
		drops.everyDeviceHearsDrags = true;
	if (drops.manager == nullptr && std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
		drops.manager = static_cast<wl_data_device_manager*>(wl_registry_bind(registry, name,
			&wl_data_device_manager_interface, std::min<uint32_t>(version, 3)));
	}
	// Version 1: its events, which no one listens to, are the fewest.
	if (drops.seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0)
		drops.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void DispatchPending()
{
	Drops& drops = TheDrops();
	if (drops.queue != nullptr)
		wl_display_dispatch_queue_pending(drops.display, drops.queue);
}

// The offer of the drop being delivered: the one the compositor said was
// dropped, or the one still entered when that word has not been read yet.
wl_data_offer* DroppedOffer()
{
	Drops& drops = TheDrops();
	DispatchPending();
	if (drops.dropped == nullptr && drops.entered == nullptr)
		wl_display_roundtrip_queue(drops.display, drops.queue);
	wl_data_offer* offer = drops.dropped != nullptr ? drops.dropped : drops.entered;
	if (offer == drops.dropped)
		drops.dropped = nullptr;
	else
		drops.entered = nullptr;
	return offer;
}

// The one type to read of what is offered, and whether it is Latin-1; empty
// when nothing offered is text. A link list offered with no text beside it is
// links alone, which carry no text either.
std::string TypeToRead(const std::vector<std::string>& offered, bool* latin1)
{
	*latin1 = false;
	for (const TextType& type : kTextTypes) {
		if (std::find(offered.begin(), offered.end(), type.name) != offered.end()) {
			if (std::find(offered.begin(), offered.end(), kUriList) != offered.end())
				return kUriList;
			*latin1 = type.latin1;
			return type.name;
		}
	}
	return {};
}

// Dropped links as text: one a line, without the list's comments; nothing when
// every one names a local file.
bool LinksAsText(const std::string& uriList, std::string* text)
{
	bool onlyFiles = true;
	text->clear();
	for (const QByteArray& raw : QByteArray::fromStdString(uriList).split('\n')) {
		const QByteArray line = raw.trimmed();
		if (line.isEmpty() || line.startsWith('#'))
			continue;
		onlyFiles = onlyFiles && QUrl::fromEncoded(line).isLocalFile();
		*text += line.toStdString() + '\n';
	}
	return !text->empty() && !onlyFiles;
}

enum class Read { Whole, TooBig, Quiet, Failed, Cancelled };

// The transfer's thread: reads the pipe to its end.
Read ReadAll(int fd, int cancelFd, std::string* bytes)
{
	auto last = std::chrono::steady_clock::now();
	char chunk[1 << 16];
	for (;;) {
		const auto left = kQuietLimit - (std::chrono::steady_clock::now() - last);
		if (left <= std::chrono::steady_clock::duration::zero())
			return Read::Quiet;
		pollfd fds[2] = {{fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
		const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1;
		if (poll(fds, 2, ms) < 0) {
			if (errno == EINTR)
				continue;
			return Read::Failed;
		}
		if (fds[1].revents != 0)
			return Read::Cancelled;
		if (fds[0].revents == 0)
			continue;
		const ssize_t size = read(fd, chunk, sizeof chunk);
		if (size < 0 && (errno == EINTR || errno == EAGAIN))
			continue;
		if (size < 0)
			return Read::Failed;
		if (size == 0)
			return Read::Whole;
		if (bytes->size() + std::size_t(size) > kDropLimit)
			return Read::TooBig;
		bytes->append(chunk, std::size_t(size));
		last = std::chrono::steady_clock::now();
	}
}

void SayWhy(const std::string& type, Read read, std::size_t received)
{
	const char* why = read == Read::TooBig ? "a drop may bring at most 512 MiB"
		: read == Read::Quiet ? "nothing came for 10 s" : "the source broke off";
	std::fprintf(stderr, "vexomat: drop: %s did not arrive (%zu bytes came): %s\n",
		type.c_str(), received, why);
}

// The drop message of what arrived: its text, if it is text.
Dropped MessageOf(const std::string& type, bool latin1, std::string bytes, QPointF where)
{
	Dropped dropped{{}, float(where.x()), float(where.y())};
	std::string text;
	if (type == kUriList) {
		if (LinksAsText(bytes, &text))
			dropped.data.emplace_back("text/plain", std::move(text));
	} else {
		dropped.data.emplace_back("text/plain", latin1 ? Latin1ToUtf8(bytes) : std::move(bytes));
	}
	return dropped;
}

// On the main thread: joins the transfer's thread and posts what arrived, in the
// order the drops were made.
void DropArrived(uint64 sequence, uint32 window, Dropped dropped)
{
	Drops& drops = TheDrops();
	auto it = drops.receiving.find(sequence);
	if (it == drops.receiving.end())
		return;
	it->second.thread.join();
	close(it->second.cancelFd);
	it->second.cancelFd = -1;
	it->second.arrived = true;
	DropOrder::Get().Arrived(sequence, window, std::move(dropped));
}

}

void WaylandWatchDrops()
{
	Drops& drops = TheDrops();
	if (drops.display != nullptr || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
		return;
	QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
	if (native == nullptr)
		return;
	auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
	if (display == nullptr)
		return;
	drops.display = display;
	drops.queue = wl_display_create_queue(display);
	// The registry on this queue: made through a wrapper of the display, so that
	// no event of it can land on Qt's queue first.
	auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
	wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), drops.queue);
	drops.registry = wl_display_get_registry(wrapper);
	wl_proxy_wrapper_destroy(wrapper);
	wl_registry_add_listener(drops.registry, &kRegistryListener, nullptr);
	wl_display_roundtrip_queue(display, drops.queue);
	if (drops.manager == nullptr || drops.seat == nullptr || !drops.everyDeviceHearsDrags) {
		WaylandEndDrops();
		return;
	}
	drops.device = wl_data_device_manager_get_data_device(drops.manager, drops.seat);
	wl_data_device_add_listener(drops.device, &kDeviceListener, nullptr);
	wl_display_flush(display);
	// Qt reads the connection; what it reads for this queue is handled whenever
	// the main thread is about to wait, so offers never pile up between drags.
	drops.dispatching = QObject::connect(QAbstractEventDispatcher::instance(),
		&QAbstractEventDispatcher::aboutToBlock, [] { DispatchPending(); });
}

bool WaylandReceiveDrop(uint32 window, QPointF where)
{
	Drops& drops = TheDrops();
	if (drops.device == nullptr)
		return false;
	wl_data_offer* offer = DroppedOffer();
	if (offer == nullptr)
		return false;
	bool latin1 = false;
	const std::string type = TypeToRead(drops.offers[offer], &latin1);
	const uint64 sequence = DropOrder::Get().Take();
	Receiving& receiving = drops.receiving[sequence];
	receiving.offer = offer;
	int pipeFds[2] = {-1, -1};
	receiving.cancelFd = eventfd(0, EFD_CLOEXEC);
	if (type.empty() || receiving.cancelFd < 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
		// Nothing to read: the drop still goes to the window, without text.
		if (receiving.cancelFd >= 0)
			close(receiving.cancelFd);
		receiving.cancelFd = -1;
		receiving.arrived = true;
		DropOrder::Get().Arrived(sequence, window, Dropped{{}, float(where.x()), float(where.y())});
		return true;
	}
	wl_data_offer_receive(offer, type.c_str(), pipeFds[1]);
	wl_display_flush(drops.display);
	close(pipeFds[1]);
	const int readFd = pipeFds[0];
	const int cancelFd = receiving.cancelFd;
	receiving.thread = std::thread([=] {
		auto bytes = std::make_shared<std::string>();
		const Read read = ReadAll(readFd, cancelFd, bytes.get());
		close(readFd);
		if (read == Read::Cancelled)
			return;
		if (read != Read::Whole) {
			SayWhy(type, read, bytes->size());
			bytes->clear();
		}
		auto dropped = std::make_shared<Dropped>(read == Read::Whole
			? MessageOf(type, latin1, std::move(*bytes), where)
			: Dropped{{}, float(where.x()), float(where.y())});
		Post(RunOnDisplay{[sequence, window, dropped] {
			DropArrived(sequence, window, std::move(*dropped));
		}});
	});
	return true;
}

void WaylandEndDrops()
{
	Drops& drops = TheDrops();
	for (auto& [sequence, receiving] : drops.receiving) {
		const uint64_t one = 1;
		while (receiving.cancelFd >= 0 && write(receiving.cancelFd, &one, sizeof one) < 0
			&& errno == EINTR) {
		}
	}
	for (auto& [sequence, receiving] : drops.receiving) {
		if (receiving.thread.joinable())
			receiving.thread.join();
		if (receiving.cancelFd >= 0)
			close(receiving.cancelFd);
	}
	drops.receiving.clear();
	DropOrder::Get().Clear();
	QObject::disconnect(drops.dispatching);
	while (!drops.offers.empty())
		Forget(drops.offers.begin()->first);
	drops.entered = drops.dropped = nullptr;
	if (drops.device != nullptr) {
		if (wl_data_device_get_version(drops.device) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
			wl_data_device_release(drops.device);
		else
			wl_data_device_destroy(drops.device);
	}
	if (drops.manager != nullptr)
		wl_data_device_manager_destroy(drops.manager);
	if (drops.seat != nullptr)
		wl_seat_destroy(drops.seat);
	if (drops.registry != nullptr)
		wl_registry_destroy(drops.registry);
	if (drops.display != nullptr)
		wl_display_flush(drops.display);
	if (drops.queue != nullptr)
		wl_event_queue_destroy(drops.queue);
	drops = Drops();
}

}
