// Drops from other programs on X11, received by the display itself.
//
// Qt fetches a drop's data (QXcbClipboard::getSelection) on the main thread and
// waits there for every step of the transfer, for as long as it takes, giving up
// after 5 s without an answer; nothing is drawn meanwhile. So the display watches
// the XDND messages Qt gets (which types a drag offers, which program offers
// them, the time of the drop), asks for every offered type at the moment of the
// drop on a connection of its own, and receives the data on a thread of its own,
// in pieces (INCR) where the source sends it so. When everything has come, the
// drop message goes to the window through the command queue, drops in the order
// they were made. A transfer that fails says so in one line on standard error.
#include "Screen.h"
#include "X11Drop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>
// Last: its names (None, Window, Status, ...) would clash with ours above.
#include <X11/Xlib.h>

namespace display {

namespace {

// The most one drop may bring, all its types together; twice the biggest text a
// user is promised to be able to drop.
constexpr std::size_t kDropLimit = std::size_t(512) << 20;
// A transfer that gets no answer for this long has failed.
constexpr auto kQuietLimit = std::chrono::seconds(10);

// The text of a drop, in the order it is asked for.
enum class TextKind { Utf8, AsItCame, Latin1 };
struct TextTarget {
	const char* name;
	TextKind kind;
};
constexpr TextTarget kTextTargets[] = {
	{"text/plain;charset=utf-8", TextKind::Utf8},
	{"UTF8_STRING", TextKind::Utf8},
	{"text/plain", TextKind::AsItCame},
	{"STRING", TextKind::Latin1},
	{"TEXT", TextKind::AsItCame},
};

bool IsTextFamily(const std::string& name)
{
	return name == "text/plain" || name.rfind("text/plain;", 0) == 0;
}

xcb_atom_t Intern(xcb_connection_t* c, const char* name)
{
	xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c,
		xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
	const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
	std::free(reply);
	return atom;
}

// Several atoms for one round trip to the server: all asked, then all answered.
template<std::size_t N>
std::array<xcb_atom_t, N> Intern(xcb_connection_t* c, const std::array<const char*, N>& names)
{
	std::array<xcb_intern_atom_cookie_t, N> asked;
	for (std::size_t i = 0; i < N; i++)
		asked[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
	std::array<xcb_atom_t, N> atoms;
	for (std::size_t i = 0; i < N; i++) {
		xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, asked[i], nullptr);
		atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
		std::free(reply);
	}
	return atoms;
}

// What the watch saw of one drag, and of its drop.
struct Offer {
	xcb_window_t source = XCB_NONE;
	std::vector<xcb_atom_t> types;
	bool moreTypes = false;	// the full list is the source's XdndTypeList
	xcb_timestamp_t time = XCB_CURRENT_TIME;
	bool dropped = false;
};

// Reads the XDND messages Qt gets for our windows (Qt handles them as before).
class XdndWatch : public QAbstractNativeEventFilter {
public:
	explicit XdndWatch(xcb_connection_t* c)
		: XdndWatch(Intern(c, std::array{"XdndEnter", "XdndLeave", "XdndDrop"}))
	{
	}

	bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
	{
		if (eventType != "xcb_generic_event_t")
			return false;
		const auto* event = static_cast<const xcb_generic_event_t*>(message);
		if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
			return false;
		const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
		if (client->format != 32 || client->type == XCB_ATOM_NONE)
			return false;
		const uint32_t* data = client->data.data32;
		if (client->type == fEnter) {
			Offer offer;
			offer.source = data[0];
			offer.moreTypes = (data[1] & 1) != 0;
			for (int i = 2; i < 5; i++) {
				if (data[i] != XCB_ATOM_NONE)
					offer.types.push_back(data[i]);
			}
			fOffers[client->window] = std::move(offer);
		} else if (client->type == fLeave) {
			fOffers.erase(client->window);
		} else if (client->type == fDrop) {
			auto it = fOffers.find(client->window);
			if (it != fOffers.end() && it->second.source == data[0]) {
				it->second.time = data[2];
				it->second.dropped = true;
			}
		}
		return false;
	}

	// The drop being delivered to `window`, once.
	bool TakeDrop(xcb_window_t window, Offer* offer)
	{
		auto it = fOffers.find(window);
		if (it == fOffers.end() || !it->second.dropped)
			return false;
		*offer = std::move(it->second);
		fOffers.erase(it);
		return true;
	}

private:
	explicit XdndWatch(const std::array<xcb_atom_t, 3>& atoms)
		: fEnter(atoms[0]), fLeave(atoms[1]), fDrop(atoms[2])
	{
	}

	const xcb_atom_t fEnter, fLeave, fDrop;
	std::map<xcb_window_t, Offer> fOffers;
};

// One offered type being received.
struct Receipt {
	enum class Phase { Asked, InPieces, Done, Failed };

	std::string name;	// the field; "text/plain" for the text
	xcb_atom_t type = XCB_ATOM_NONE;
	xcb_atom_t property = XCB_ATOM_NONE;
	bool text = false;
	TextKind kind = TextKind::AsItCame;
	Phase phase = Phase::Asked;
	std::vector<char> bytes;
	std::size_t announced = 0;
	std::size_t received = 0;
	xcb_atom_t gotType = XCB_ATOM_NONE;
	std::string failure;
};

// A transfer's thread, and the descriptor that cancels it. Main thread only.
struct Running {
	std::thread thread;
	int cancelFd = -1;
};

struct Drops {
	std::unique_ptr<XdndWatch> watch;
	std::string displayName;
	uint64 nextSequence = 0;
	uint64 nextDelivery = 0;
	std::map<uint64, Running> running;
	std::map<uint64, std::pair<uint32, Dropped>> arrived;
};

Drops& TheDrops()
{
	static Drops drops;
	return drops;
}

// On the main thread: joins the transfer's thread and posts what arrived, in the
// order the drops were made.
void DropArrived(uint64 sequence, uint32 window, Dropped dropped)
{
	Drops& drops = TheDrops();
	auto it = drops.running.find(sequence);
	if (it == drops.running.end())
		return;
	it->second.thread.join();
	close(it->second.cancelFd);
	drops.running.erase(it);
	drops.arrived.emplace(sequence, std::make_pair(window, std::move(dropped)));
	Screen& screen = Screen::Get();
	for (auto next = drops.arrived.find(drops.nextDelivery); next != drops.arrived.end();
			next = drops.arrived.find(drops.nextDelivery)) {
		screen.PostToWindow(next->second.first, std::move(next->second.second));
		drops.arrived.erase(next);
		drops.nextDelivery++;
	}
}

std::string Latin1ToUtf8(const std::vector<char>& bytes)
{
	std::string text;
	text.reserve(bytes.size());
	for (const char c : bytes) {
		const auto byte = static_cast<unsigned char>(c);
		if (byte < 0x80) {
			text += c;
		} else {
			text += char(0xc0 | (byte >> 6));
			text += char(0x80 | (byte & 0x3f));
		}
	}
	return text;
}

// A list of links that names local files only: toolkits offer the names of
// dragged files as text as well, but a drop of files carries no text.
bool OnlyLocalFiles(const std::vector<char>& uriList)
{
	const QList<QByteArray> lines = QByteArray(uriList.data(), qsizetype(uriList.size()))
		.split('\n');
	int files = 0;
	for (const QByteArray& raw : lines) {
		const QByteArray line = raw.trimmed();
		if (line.isEmpty() || line.startsWith('#'))
			continue;
		if (!QUrl::fromEncoded(line).isLocalFile())
			return false;
		files++;
	}
	return files > 0;
}

// One drop's data on its own connection: asked for on the main thread, at the
// drop, so that the source gets every request before it hears that the drop is
// over; received on the transfer's own thread.
class Transfer {
public:
	~Transfer()
	{
		if (fConnection != nullptr)
			xcb_disconnect(fConnection);
	}

	// Main thread. Null when the display cannot be reached again.
	static std::unique_ptr<Transfer> Ask(const std::string& displayName, const Offer& offer,
		uint32 window, QPointF where)
	{
		auto transfer = std::unique_ptr<Transfer>(new Transfer);
		transfer->fWindow = window;
		transfer->fWhere = where;
		transfer->fSource = offer.source;
		xcb_connection_t* c = xcb_connect(displayName.c_str(), nullptr);
		transfer->fConnection = c;
		if (xcb_connection_has_error(c))
			return nullptr;
		const auto [selection, incr, typeList] =
			Intern(c, std::array{"XdndSelection", "INCR", "XdndTypeList"});
		transfer->fIncr = incr;
		std::vector<xcb_atom_t> types = offer.types;
		if (offer.moreTypes)
			types = transfer->TypeList(typeList);
		transfer->Choose(types);

		const xcb_setup_t* setup = xcb_get_setup(c);
		const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
		transfer->fRequestor = xcb_generate_id(c);
		const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
		xcb_create_window(c, 0, transfer->fRequestor, screen->root, -1, -1, 1, 1, 0,
			XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
		// Its end (the program quit or died) ends the transfer at once.
		const uint32_t sourceMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
		const xcb_void_cookie_t watched = xcb_change_window_attributes_checked(c,
			offer.source, XCB_CW_EVENT_MASK, &sourceMask);
		for (std::size_t i = 0; i < transfer->fReceipts.size(); i++) {
			Receipt& receipt = transfer->fReceipts[i];
			const std::string property = "_VEXOMAT_DROP_" + std::to_string(i);
			receipt.property = Intern(c, property.c_str());
			xcb_convert_selection(c, transfer->fRequestor, selection, receipt.type,
				receipt.property, offer.time);
		}
		// A round trip: the requests have reached the server, and through it the
		// source, before Qt tells the source the drop is done.
		std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
		if (xcb_generic_error_t* error = xcb_request_check(c, watched)) {
			std::free(error);
			transfer->FailAll("the program it came from has ended");
		}
		return transfer;
	}

	// The transfer's thread: true with the drop message made, false when cancelled.
	bool Receive(int cancelFd, Dropped* dropped)
	{
		auto last = std::chrono::steady_clock::now();
		const int fd = xcb_get_file_descriptor(fConnection);
		while (Pending()) {
			xcb_flush(fConnection);
			while (xcb_generic_event_t* event = xcb_poll_for_event(fConnection)) {
				Handle(event);
				std::free(event);
				last = std::chrono::steady_clock::now();
			}
			if (xcb_connection_has_error(fConnection)) {
				FailAll("the connection to the X server broke");
				break;
			}
			if (!Pending())
				break;
			const auto left = kQuietLimit - (std::chrono::steady_clock::now() - last);
			if (left <= std::chrono::steady_clock::duration::zero()) {
				FailAll("nothing came for 10 s");
				break;
			}
			pollfd fds[2] = {{fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
			const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(left)
				.count()) + 1;
			if (poll(fds, 2, ms) < 0 && errno != EINTR) {
				FailAll("the connection to the X server broke");
				break;
			}
			if (fds[1].revents != 0)
				return false;
		}
		xcb_destroy_window(fConnection, fRequestor);
		xcb_flush(fConnection);
		Report();
		*dropped = Message();
		return true;
	}

	uint32 TargetWindow() const { return fWindow; }

private:
	Transfer() = default;

	std::vector<xcb_atom_t> TypeList(xcb_atom_t typeList)
	{
		std::vector<xcb_atom_t> types;
		xcb_get_property_reply_t* reply = xcb_get_property_reply(fConnection,
			xcb_get_property(fConnection, 0, fSource, typeList, XCB_ATOM_ATOM, 0, 4096),
			nullptr);
		if (reply != nullptr && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
			const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
			types.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
		}
		std::free(reply);
		return types;
	}

	// The text once, in the best of its offered forms, and every other type named
	// as a MIME type.
	void Choose(const std::vector<xcb_atom_t>& types)
	{
		std::vector<xcb_get_atom_name_cookie_t> cookies;
		for (const xcb_atom_t type : types)
			cookies.push_back(xcb_get_atom_name(fConnection, type));
		std::vector<std::string> names;
		for (const xcb_get_atom_name_cookie_t cookie : cookies) {
			xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(fConnection, cookie,
				nullptr);
			names.emplace_back(reply != nullptr
				? std::string(xcb_get_atom_name_name(reply),
					std::size_t(xcb_get_atom_name_name_length(reply)))
				: std::string());
			std::free(reply);
		}
		for (const TextTarget& target : kTextTargets) {
			for (std::size_t i = 0; i < types.size(); i++) {
				if (names[i] == target.name) {
					Receipt receipt;
					receipt.name = "text/plain";
					receipt.type = types[i];
					receipt.text = true;
					receipt.kind = target.kind;
					fReceipts.push_back(std::move(receipt));
					break;
				}
			}
			if (!fReceipts.empty())
				break;
		}
		for (std::size_t i = 0; i < types.size(); i++) {
			const std::string& name = names[i];
			if (name.find('/') == std::string::npos || IsTextFamily(name))
				continue;
			bool seen = false;
			for (const Receipt& receipt : fReceipts)
				seen = seen || receipt.name == name;
			if (seen)
				continue;
			Receipt receipt;
			receipt.name = name;
			receipt.type = types[i];
			fReceipts.push_back(std::move(receipt));
		}
	}

	bool Pending() const
	{
		for (const Receipt& receipt : fReceipts) {
			if (receipt.phase == Receipt::Phase::Asked
				|| receipt.phase == Receipt::Phase::InPieces)
				return true;
		}
		return false;
	}

	void Fail(Receipt& receipt, std::string why)
	{
		if (receipt.phase == Receipt::Phase::Done || receipt.phase == Receipt::Phase::Failed)
			return;
		receipt.phase = Receipt::Phase::Failed;
		receipt.failure = std::move(why);
		receipt.received = receipt.bytes.size();
		fTotal -= receipt.bytes.size();
		receipt.bytes = {};
	}

	void FailAll(const std::string& why)
	{
		for (Receipt& receipt : fReceipts)
			Fail(receipt, why);
	}

	std::string TooBig() const
	{
		return "a drop may bring at most " + std::to_string(kDropLimit >> 20) + " MiB";
	}

	// The property's value, deleting it; false when it is not there.
	bool Read(xcb_atom_t property, std::vector<char>* into, xcb_atom_t* type)
	{
		xcb_get_property_reply_t* reply = xcb_get_property_reply(fConnection,
			xcb_get_property(fConnection, 1, fRequestor, property, XCB_GET_PROPERTY_TYPE_ANY,
				0, UINT32_MAX / 4),
			nullptr);
		if (reply == nullptr || reply->type == XCB_ATOM_NONE) {
			std::free(reply);
			return false;
		}
		*type = reply->type;
		const char* value = static_cast<const char*>(xcb_get_property_value(reply));
		into->insert(into->end(), value, value + xcb_get_property_value_length(reply));
		std::free(reply);
		return true;
	}

	Receipt* Asked(const xcb_selection_notify_event_t& notify)
	{
		Receipt* first = nullptr;
		for (Receipt& receipt : fReceipts) {
			if (receipt.phase != Receipt::Phase::Asked)
				continue;
			if (notify.property != XCB_ATOM_NONE ? receipt.property == notify.property
					: receipt.type == notify.target)
				return &receipt;
			if (first == nullptr)
				first = &receipt;
		}
		// A refusal that names neither: sources answer in the order they are asked.
		return notify.property == XCB_ATOM_NONE ? first : nullptr;
	}

	void Handle(const xcb_generic_event_t* event)
	{
		switch (event->response_type & 0x7f) {
			case XCB_SELECTION_NOTIFY:
				Answered(*reinterpret_cast<const xcb_selection_notify_event_t*>(event));
				return;
			case XCB_PROPERTY_NOTIFY:
				PieceCame(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
				return;
			case XCB_DESTROY_NOTIFY: {
				const auto& gone = *reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
				if (gone.window == fSource)
					FailAll("the program it came from ended before it was all sent");
				return;
			}
			default:
				return;
		}
	}

	// The source's answer to one of our requests: the data, or the size of the
	// pieces to come.
	void Answered(const xcb_selection_notify_event_t& notify)
	{
		if (notify.requestor != fRequestor)
			return;
		Receipt* receipt = Asked(notify);
		if (receipt == nullptr)
			return;
		if (notify.property == XCB_ATOM_NONE) {
			Fail(*receipt, "the program it came from did not give it");
			return;
		}
		std::vector<char> value;
		xcb_atom_t type = XCB_ATOM_NONE;
		if (!Read(receipt->property, &value, &type)) {
			Fail(*receipt, "the program it came from did not give it");
		} else if (type == fIncr) {
			uint32_t announced = 0;
			if (value.size() >= sizeof announced)
				std::memcpy(&announced, value.data(), sizeof announced);
			receipt->announced = announced;
			receipt->phase = Receipt::Phase::InPieces;
			if (fTotal + announced > kDropLimit)
				FailAll(TooBig());
			else
				receipt->bytes.reserve(announced);
		} else {
			Add(*receipt, value.data(), value.size());
			receipt->gotType = type;
			if (receipt->phase == Receipt::Phase::Asked)
				receipt->phase = Receipt::Phase::Done;
		}
	}

	// The next piece of data sent in pieces; an empty one ends it.
	void PieceCame(const xcb_property_notify_event_t& change)
	{
		if (change.window != fRequestor || change.state != XCB_PROPERTY_NEW_VALUE)
			return;
		for (Receipt& receipt : fReceipts) {
			if (receipt.property != change.atom || receipt.phase != Receipt::Phase::InPieces)
				continue;
			std::vector<char> piece;
			xcb_atom_t type = XCB_ATOM_NONE;
			if (!Read(receipt.property, &piece, &type))
				return;
			receipt.gotType = type;
			if (piece.empty())
				receipt.phase = Receipt::Phase::Done;
			else
				Add(receipt, piece.data(), piece.size());
			return;
		}
	}

	void Add(Receipt& receipt, const char* bytes, std::size_t size)
	{
		if (fTotal + size > kDropLimit) {
			FailAll(TooBig());
			return;
		}
		receipt.bytes.insert(receipt.bytes.end(), bytes, bytes + size);
		fTotal += size;
	}

	// One line for the first type that did not come.
	void Report() const
	{
		for (const Receipt& receipt : fReceipts) {
			if (receipt.phase != Receipt::Phase::Failed)
				continue;
			std::string line = "vexomat: drop: " + receipt.name + " did not arrive";
			if (receipt.announced > 0) {
				line += " (" + std::to_string(receipt.received) + " of "
					+ std::to_string(receipt.announced) + " bytes came)";
			}
			line += ": " + receipt.failure + "\n";
			std::fputs(line.c_str(), stderr);
			return;
		}
	}

	// As the display makes every drop message: one field per offered type, named
	// by its MIME type, the text as "text/plain", then where it was dropped.
	Dropped Message()
	{
		Dropped dropped{{}, float(fWhere.x()), float(fWhere.y())};
		const Receipt* text = nullptr;
		bool files = false;
		for (Receipt& receipt : fReceipts) {
			if (receipt.phase != Receipt::Phase::Done)
				continue;
			if (receipt.text) {
				text = &receipt;
				continue;
			}
			if (receipt.name == "text/uri-list")
				files = OnlyLocalFiles(receipt.bytes);
			dropped.data.emplace_back(receipt.name,
				std::string(receipt.bytes.data(), receipt.bytes.size()));
			receipt.bytes = {};
		}
		if (text != nullptr && !files) {
			if (text->kind == TextKind::Latin1 || text->gotType == XCB_ATOM_STRING) {
				dropped.data.emplace_back("text/plain", Latin1ToUtf8(text->bytes));
			} else {
				dropped.data.emplace_back("text/plain",
					std::string(text->bytes.data(), text->bytes.size()));
			}
		}
		return dropped;
	}

	xcb_connection_t* fConnection = nullptr;
	xcb_window_t fRequestor = XCB_NONE;
	xcb_window_t fSource = XCB_NONE;
	xcb_atom_t fIncr = XCB_ATOM_NONE;
	std::vector<Receipt> fReceipts;
	std::size_t fTotal = 0;
	uint32 fWindow = 0;
	QPointF fWhere;
};

}

void X11WatchDrops()
{
	Drops& drops = TheDrops();
	if (drops.watch != nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
		return;
	auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
	if (x11 == nullptr || x11->connection() == nullptr || x11->display() == nullptr)
		return;
	drops.displayName = DisplayString(x11->display());
	drops.watch = std::make_unique<XdndWatch>(x11->connection());
	qApp->installNativeEventFilter(drops.watch.get());
}

bool X11ReceiveDrop(WindowWidget* window, QPointF where)
{
	Drops& drops = TheDrops();
	Offer offer;
	if (drops.watch == nullptr || !drops.watch->TakeDrop(xcb_window_t(window->winId()), &offer))
		return false;
	std::unique_ptr<Transfer> transfer = Transfer::Ask(drops.displayName, offer, window->Id(),
		where);
	const int cancelFd = eventfd(0, EFD_CLOEXEC);
	if (transfer == nullptr || cancelFd < 0) {
		if (cancelFd >= 0)
			close(cancelFd);
		return false;
	}
	const uint64 sequence = drops.nextSequence++;
	Running& running = drops.running[sequence];
	running.cancelFd = cancelFd;
	running.thread = std::thread([transfer = std::move(transfer), cancelFd, sequence]() mutable {
		auto dropped = std::make_shared<Dropped>();
		if (!transfer->Receive(cancelFd, dropped.get()))
			return;
		const uint32 target = transfer->TargetWindow();
		transfer.reset();
		Post(RunOnDisplay{[sequence, target, dropped] {
			DropArrived(sequence, target, std::move(*dropped));
		}});
	});
	return true;
}

void X11EndDrops()
{
	Drops& drops = TheDrops();
	for (auto& [sequence, running] : drops.running) {
		const uint64_t one = 1;
		while (write(running.cancelFd, &one, sizeof one) < 0 && errno == EINTR) {
		}
	}
	for (auto& [sequence, running] : drops.running) {
		running.thread.join();
		close(running.cancelFd);
	}
	drops.running.clear();
	drops.arrived.clear();
	drops.nextDelivery = drops.nextSequence;
	if (drops.watch != nullptr && qApp != nullptr)
		qApp->removeNativeEventFilter(drops.watch.get());
	drops.watch.reset();
}

}
