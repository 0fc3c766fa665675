/*
 * Fetches the data of one X11 drop over a second connection to the server. Ask picks the types,
 * makes a window to receive them and sends one conversion request per type; Receive then waits for
 * events, and Handle passes them to Answered and PieceCame, which take each receipt from Asked,
 * perhaps through InPieces, to Done or Failed. Once nothing is pending, Report prints a failure
 * and Message builds the result from the receipts that are Done. fTotal counts the bytes held by
 * all receipts together. Nothing here is locked, so Ask must have returned before Receive starts
 * on another thread.
 */
#include "SelectionTransfer.h"

#include <poll.h>

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DroppedText.h"
#include "X11Atoms.h"

namespace display {

namespace {

// The most one drop may bring, all its types together; twice the biggest text a
// user is promised to be able to drop.
constexpr std::size_t kDropLimit = std::size_t(512) << 20;
// A transfer that gets no answer for this long has failed.
constexpr auto kQuietLimit = std::chrono::seconds(10);

// The text of a drop, in the order it is asked for.
struct TextTarget {
	const char* name;
	SelectionTransfer::TextKind kind;
};
// Choose takes the first row the source offers, so the forms that state UTF-8 win, and STRING is
// used only when none of the three above it is there.
constexpr TextTarget kTextTargets[] = {
	{"text/plain;charset=utf-8", SelectionTransfer::TextKind::Utf8},
	{"UTF8_STRING", SelectionTransfer::TextKind::Utf8},
	{"text/plain", SelectionTransfer::TextKind::AsItCame},
	{"STRING", SelectionTransfer::TextKind::Latin1},
	{"TEXT", SelectionTransfer::TextKind::AsItCame},
};

// Matches the bare type and the type with parameters, but not a longer name such as
// "text/plainer".
bool IsTextFamily(const std::string& name)
{
	return name == "text/plain" || name.rfind("text/plain;", 0) == 0;
}

// A list of links that names local files only: toolkits offer the names of
// dragged files as text as well, but a drop of files carries no text.
bool OnlyLocalFiles(const std::vector<char>& uriList)
{
	// Lines end in CR LF; the split takes the LF and trimmed() below the CR.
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
	// A list with nothing but blank lines and '#' comments names no files, so it does not suppress
	// the text.
	return files > 0;
}

}

SelectionTransfer::~SelectionTransfer()
{
	// Closing the connection also makes the server drop the receiving window, which is still there
	// when Receive was cancelled.
	if (fConnection != nullptr)
		xcb_disconnect(fConnection);
}

std::unique_ptr<SelectionTransfer> SelectionTransfer::Ask(const std::string& displayName,
	const XdndOffer& offer, uint32 window, QPointF where)
{
	auto transfer = std::unique_ptr<SelectionTransfer>(new SelectionTransfer);
	transfer->fWindow = window;
	transfer->fWhere = where;
	transfer->fSource = offer.source;
	xcb_connection_t* c = xcb_connect(displayName.c_str(), nullptr);
	// Stored before the error check: xcb_connect returns an object even when it fails, and the
	// destructor has to release it.
	transfer->fConnection = c;
	if (xcb_connection_has_error(c))
		return nullptr;
	const auto [selection, incr, typeList] =
		Intern(c, std::array{"XdndSelection", "INCR", "XdndTypeList"});
	transfer->fIncr = incr;
	std::vector<xcb_atom_t> types = offer.types;
	// The XDND enter message has room for three types only; a source with more lists them in a
	// property on its own window.
	if (offer.moreTypes)
		types = transfer->TypeList(typeList);
	// Must come before the requests below, which are made from the receipts it fills in.
	transfer->Choose(types);

	const xcb_setup_t* setup = xcb_get_setup(c);
	const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
	transfer->fRequestor = xcb_generate_id(c);
	const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
	// Never mapped, it exists only to own the properties the data is written to. Without the
	// property-change mask PieceCame would never be called.
	xcb_create_window(c, 0, transfer->fRequestor, screen->root, -1, -1, 1, 1, 0,
		XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
	// Its end (the program quit or died) ends the transfer at once.
	const uint32_t sourceMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
	// The checked form keeps an error for xcb_request_check below instead of putting it among the
	// events.
	const xcb_void_cookie_t watched = xcb_change_window_attributes_checked(c,
		offer.source, XCB_CW_EVENT_MASK, &sourceMask);
	// All requests are outstanding at once, so each receipt gets a numbered property of its own,
	// by which Asked and PieceCame tell the answers apart.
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
	// An error means that the source's window no longer exists. With every receipt failed, Receive
	// has nothing to wait for and goes straight to its report.
	if (xcb_generic_error_t* error = xcb_request_check(c, watched)) {
		std::free(error);
		transfer->FailAll("the program it came from has ended");
	}
	return transfer;
}

// Returns true even when some or all types failed; Message just leaves those out. On false,
// *dropped is untouched.
bool SelectionTransfer::Receive(int cancelFd, Dropped* dropped)
{
	auto last = std::chrono::steady_clock::now();
	const int fd = xcb_get_file_descriptor(fConnection);
	while (Pending()) {
		xcb_flush(fConnection);
		// The queue is emptied before poll: xcb may have read events from the socket while Read
		// waited for a reply, and poll would not wake for those.
		while (xcb_generic_event_t* event = xcb_poll_for_event(fConnection)) {
			Handle(event);
			std::free(event);
			// Any event restarts the quiet limit, so a long transfer may go on as long as
			// something keeps coming.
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
		// The cast cuts off fractions, so with 0.4 ms left it gives 0; adding 1 keeps poll from
		// returning at once over and over.
		const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(left)
			.count()) + 1;
		// An interrupted poll is no failure. It leaves revents at the 0 set above, so it is not
		// taken for a cancel either.
		if (poll(fds, 2, ms) < 0 && errno != EINTR) {
			FailAll("the connection to the X server broke");
			break;
		}
		// Any condition on the descriptor cancels, a hang-up as well as readable data.
		if (fds[1].revents != 0)
			return false;
	}
	xcb_destroy_window(fConnection, fRequestor);
	xcb_flush(fConnection);
	Report();
	*dropped = Message();
	return true;
}

std::vector<xcb_atom_t> SelectionTransfer::TypeList(xcb_atom_t typeList)
{
	std::vector<xcb_atom_t> types;
	// Lengths count 32-bit units, so this reads at most 4096 atoms. The 0 after the connection
	// leaves the property in place, as it belongs to the source.
	xcb_get_property_reply_t* reply = xcb_get_property_reply(fConnection,
		xcb_get_property(fConnection, 0, fSource, typeList, XCB_ATOM_ATOM, 0, 4096),
		nullptr);
	// A missing or oddly typed property gives an empty list; then there are no receipts and the
	// drop carries no data.
	if (reply != nullptr && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
		const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
		types.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
	}
	std::free(reply);
	return types;
}

void SelectionTransfer::Choose(const std::vector<xcb_atom_t>& types)
{
	// All names are asked for before the first reply is awaited, which costs about one round trip
	// instead of one per type.
	std::vector<xcb_get_atom_name_cookie_t> cookies;
	for (const xcb_atom_t type : types)
		cookies.push_back(xcb_get_atom_name(fConnection, type));
	std::vector<std::string> names;
	for (const xcb_get_atom_name_cookie_t cookie : cookies) {
		xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(fConnection, cookie,
			nullptr);
		// A failed look-up still adds an empty name, so that names[i] keeps belonging to types[i].
		// An empty name matches nothing below.
		names.emplace_back(reply != nullptr
			? std::string(xcb_get_atom_name_name(reply),
				std::size_t(xcb_get_atom_name_name_length(reply)))
			: std::string());
		std::free(reply);
	}
	// The table's order decides, not the source's: if STRING is offered before UTF8_STRING, only
	// UTF8_STRING is asked for.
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
		// Names without a slash are not MIME types. The text/plain variants are skipped because
		// the one text receipt above stands for them.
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

bool SelectionTransfer::Pending() const
{
	for (const Receipt& receipt : fReceipts) {
		if (receipt.phase == Receipt::Phase::Asked
			|| receipt.phase == Receipt::Phase::InPieces)
			return true;
	}
	return false;
}

// Does nothing to a receipt that is already finished, so FailAll spares data that has fully
// arrived and keeps the first reason given for a failure.
void SelectionTransfer::Fail(Receipt& receipt, std::string why)
{
	if (receipt.phase == Receipt::Phase::Done || receipt.phase == Receipt::Phase::Failed)
		return;
	receipt.phase = Receipt::Phase::Failed;
	receipt.failure = std::move(why);
	// The count is saved for Report and taken off the total before the buffer is let go.
	receipt.received = receipt.bytes.size();
	fTotal -= receipt.bytes.size();
	receipt.bytes = {};
}

void SelectionTransfer::FailAll(const std::string& why)
{
	for (Receipt& receipt : fReceipts)
		Fail(receipt, why);
}

std::string SelectionTransfer::TooBig() const
{
	return "a drop may bring at most " + std::to_string(kDropLimit >> 20) + " MiB";
}

// Appends to *into. The 1 after the connection deletes the property once read, and in an INCR
// transfer that deletion is the source's signal to send the next piece.
bool SelectionTransfer::Read(xcb_atom_t property, std::vector<char>* into, xcb_atom_t* type)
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

SelectionTransfer::Receipt* SelectionTransfer::Asked(const xcb_selection_notify_event_t& notify)
{
	Receipt* first = nullptr;
	for (Receipt& receipt : fReceipts) {
		if (receipt.phase != Receipt::Phase::Asked)
			continue;
		// A granted request is matched by its property. A refusal carries no property, so there
		// the requested type has to do.
		if (notify.property != XCB_ATOM_NONE ? receipt.property == notify.property
				: receipt.type == notify.target)
			return &receipt;
		if (first == nullptr)
			first = &receipt;
	}
	// A refusal that names neither: sources answer in the order they are asked.
	return notify.property == XCB_ATOM_NONE ? first : nullptr;
}

void SelectionTransfer::Handle(const xcb_generic_event_t* event)
{
	// The top bit marks events sent by another client, as selection answers are; without the mask
	// they would match no case.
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

void SelectionTransfer::Answered(const xcb_selection_notify_event_t& notify)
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
		// An INCR answer holds a size, not data. It stays 0 if the value is too short to hold one.
		uint32_t announced = 0;
		if (value.size() >= sizeof announced)
			std::memcpy(&announced, value.data(), sizeof announced);
		receipt->announced = announced;
		receipt->phase = Receipt::Phase::InPieces;
		// Tested before reserve, so that a huge announcement allocates nothing. The announced size
		// is not added to fTotal; Add counts the bytes as they really come.
		if (fTotal + announced > kDropLimit)
			FailAll(TooBig());
		else
			receipt->bytes.reserve(announced);
	} else {
		Add(*receipt, value.data(), value.size());
		receipt->gotType = type;
		// Add may just have failed every receipt over the limit, and a failed one must not become
		// Done.
		if (receipt->phase == Receipt::Phase::Asked)
			receipt->phase = Receipt::Phase::Done;
	}
}

void SelectionTransfer::PieceCame(const xcb_property_notify_event_t& change)
{
	// Our own deletions in Read are notified here too, with another state, and must not be taken
	// for pieces.
	if (change.window != fRequestor || change.state != XCB_PROPERTY_NEW_VALUE)
		return;
	for (Receipt& receipt : fReceipts) {
		// The first answer also changes the property, but its receipt is still Asked then, so it
		// is left to Answered.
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

void SelectionTransfer::Add(Receipt& receipt, const char* bytes, std::size_t size)
{
	// Exactly the limit is still allowed: with 500 MiB held, 12 more fit, while 13 fail every
	// receipt that is not yet Done.
	if (fTotal + size > kDropLimit) {
		FailAll(TooBig());
		return;
	}
	receipt.bytes.insert(receipt.bytes.end(), bytes, bytes + size);
	fTotal += size;
}

void SelectionTransfer::Report() const
{
	for (const Receipt& receipt : fReceipts) {
		if (receipt.phase != Receipt::Phase::Failed)
			continue;
		std::string line = "vexomat: drop: " + receipt.name + " did not arrive";
		// Only a transfer in pieces announces a size. The count comes from received because Fail
		// has emptied the buffer.
		if (receipt.announced > 0) {
			line += " (" + std::to_string(receipt.received) + " of "
				+ std::to_string(receipt.announced) + " bytes came)";
		}
		line += ": " + receipt.failure + "\n";
		std::fputs(line.c_str(), stderr);
		return;
	}
}

Dropped SelectionTransfer::Message()
{
	Dropped dropped{{}, float(fWhere.x()), float(fWhere.y())};
	const Receipt* text = nullptr;
	bool files = false;
	for (Receipt& receipt : fReceipts) {
		if (receipt.phase != Receipt::Phase::Done)
			continue;
		if (receipt.text) {
			// Set aside until the loop ends, since only then is it known whether a list of local
			// files came along, which makes the text be left out.
			text = &receipt;
			continue;
		}
		if (receipt.name == "text/uri-list")
			files = OnlyLocalFiles(receipt.bytes);
		dropped.data.emplace_back(receipt.name,
			std::string(receipt.bytes.data(), receipt.bytes.size()));
		// Released as soon as it is copied, so that a large drop is not held twice in full.
		receipt.bytes = {};
	}
	if (text != nullptr && !files) {
		// The source may answer with another type than the one asked for: "TEXT" answered as
		// STRING is Latin-1 as well. Everything else is passed on byte for byte.
		if (text->kind == TextKind::Latin1 || text->gotType == XCB_ATOM_STRING) {
			dropped.data.emplace_back("text/plain", Latin1ToUtf8({text->bytes.data(), text->bytes.size()}));
		} else {
			dropped.data.emplace_back("text/plain",
				std::string(text->bytes.data(), text->bytes.size()));
		}
	}
	return dropped;
}

}
