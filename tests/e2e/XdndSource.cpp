// The drag source's own XDND side (--xdnd): the drag done by hand on a connection
// of its own, the way GTK programs and browsers do it rather than Qt. It offers
// exactly the types it is given, and sends data bigger than a chunk in pieces
// (INCR), which Qt's drag source cannot: Qt writes a drop's data in one request,
// and one of 16 MiB or more breaks its connection.
#include "XdndSource.h"

#include <poll.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// The highest protocol version spoken here; the XdndEnter message names the smaller of this and
// the target's own, so a target of version 4 is spoken to as 4.
constexpr uint32_t kXdndVersion = 5;

// Waits for the server's answer, so one call costs a round trip. The atom is created when the name
// is new; a failed request gives XCB_ATOM_NONE.
xcb_atom_t Intern(xcb_connection_t* c, const std::string& name)
{
	xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c,
		xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
	const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
	std::free(reply);
	return atom;
}

// One requestor's property being filled piece by piece.
struct Piecewise {
	// The type the requestor asked for; offset counts the bytes already written for it, and
	// endSent is set once the closing empty piece is written.
	xcb_atom_t type = XCB_ATOM_NONE;
	std::size_t offset = 0;
	bool endSent = false;
};

// Runs the drag on one thread from X events: a press takes the selection, motion finds targets and
// tells them the position, a release drops or gives up. After a drop it keeps serving data
// requests until things go quiet. It holds a reference to the offer's bytes, so the offer must
// outlive it.
class Source {
public:
	Source(xcb_connection_t* c, const XdndOffer& offer, const XdndOptions& options)
		: fC(c), fBytes(offer.bytes), fOptions(options)
	{
		fScreen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
		for (const char* name : {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus",
				"XdndLeave", "XdndDrop", "XdndFinished", "XdndSelection", "XdndTypeList",
				"XdndActionCopy", "INCR", "TARGETS", "UTF8_STRING", "_NET_WM_NAME", "WM_PROTOCOLS",
				"_NET_WM_PING"})
			fAtoms[name] = Intern(c, name);
		for (const std::string& type : offer.types)
			fTypes.push_back(Intern(c, type));
		// The server counts its limit in units of four bytes, and 64 bytes are kept back for the
		// request's own header. A limit of 65535 units gives 262140 - 64 = 262076, and a larger
		// chunk is cut to that. The lower bound of 1 matters too: a chunk of 0 would make the
		// first piece the empty one that ends a transfer.
		const std::size_t largest = xcb_get_maximum_request_length(c) * std::size_t(4) - 64;
		fChunk = std::clamp<std::size_t>(options.chunk, 1, largest);
	}

	int Run()
	{
		MakeWindow();
		const int fd = xcb_get_file_descriptor(fC);
		for (;;) {
			// Requests wait in xcb's buffer until flushed; without this the loop could sleep while
			// the server has not yet seen them.
			xcb_flush(fC);
			while (xcb_generic_event_t* event = xcb_poll_for_event(fC)) {
				Handle(event);
				std::free(event);
				// Events of all kinds count as activity, so the quiet time in Finished() starts
				// again with each one.
				fLastActivity = Clock::now();
				if (fDone)
					return fStatus;
			}
			if (xcb_connection_has_error(fC)) {
				std::fprintf(stderr, "vexomat-drag-source: the X connection broke\n");
				return 2;
			}
			if (Finished())
				return fStatus;
			pollfd pfd{fd, POLLIN, 0};
			// Wakes after 100 ms even without input, because the limits in Finished() depend on
			// time and not on events.
			poll(&pfd, 1, 100);
		}
	}

private:
	// Looks up names interned in the constructor. A name missing from that list would silently be
	// added as atom 0, so a new one must be put there first.
	xcb_atom_t A(const char* name) { return fAtoms[name]; }

	void MakeWindow()
	{
		fWindow = xcb_generate_id(fC);
		// The values must stand in the order of the mask's bits: the background pixel before the
		// event mask.
		const uint32_t values[] = {fScreen->white_pixel,
			XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
				| XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_PROPERTY_CHANGE};
		xcb_create_window(fC, XCB_COPY_FROM_PARENT, fWindow, fScreen->root, 700, 600, 200, 120,
			0, XCB_WINDOW_CLASS_INPUT_OUTPUT, fScreen->root_visual,
			XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
		const std::string title = "vexomat-drag-source";
		xcb_change_property(fC, XCB_PROP_MODE_REPLACE, fWindow, XCB_ATOM_WM_NAME,
			XCB_ATOM_STRING, 8, uint32_t(title.size()), title.data());
		xcb_change_property(fC, XCB_PROP_MODE_REPLACE, fWindow, A("_NET_WM_NAME"),
			A("UTF8_STRING"), 8, uint32_t(title.size()), title.data());
		// WM_NORMAL_HINTS: placed and sized by the program (USPosition, USSize).
		uint32_t hints[18] = {1 | 2, 700, 600, 200, 120};
		xcb_change_property(fC, XCB_PROP_MODE_REPLACE, fWindow, XCB_ATOM_WM_NORMAL_HINTS,
			XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
		// Pings are answered, as Qt's windows answer them: the harness waits on them.
		const xcb_atom_t protocols[] = {A("_NET_WM_PING")};
		xcb_change_property(fC, XCB_PROP_MODE_REPLACE, fWindow, A("WM_PROTOCOLS"), XCB_ATOM_ATOM,
			32, 1, protocols);
		xcb_map_window(fC, fWindow);
	}

	// Whether the loop may end. Without a drop that is ten minutes after construction; with one,
	// the target must first have finished or run out of time.
	bool Finished()
	{
		const auto now = Clock::now();
		if (!fDropped)
			return now - fStarted > std::chrono::minutes(10);
		// A target that sends no XdndFinished within 30 seconds counts as a failure. Setting
		// fFinished makes the verdict print once and a late XdndFinished go unheeded.
		if (!fFinished && now - fDropTime > std::chrono::seconds(30)) {
			Say("drop unfinished");
			fStatus = 1;
			fFinished = true;
		}
		if (!fFinished)
			return false;
		// The target may still be fetching: stay while pieces are going out, and a
		// while after the last request.
		const auto quiet = fPieces.empty() ? std::chrono::seconds(2) : std::chrono::seconds(30);
		return now - fLastActivity > quiet;
	}

	void Say(const char* verdict)
	{
		std::printf("%s\n", verdict);
		std::fflush(stdout);
	}

	// The first data word is this source's window, by which the target knows who is dragging; d1
	// to d4 depend on the message type. With an empty event mask the server delivers to the client
	// that created the window.
	void Send(xcb_window_t to, xcb_atom_t type, uint32_t d1, uint32_t d2, uint32_t d3,
		uint32_t d4)
	{
		xcb_client_message_event_t event{};
		event.response_type = XCB_CLIENT_MESSAGE;
		event.format = 32;
		event.window = to;
		event.type = type;
		event.data.data32[0] = fWindow;
		event.data.data32[1] = d1;
		event.data.data32[2] = d2;
		event.data.data32[3] = d3;
		event.data.data32[4] = d4;
		xcb_send_event(fC, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
	}

	// The XDND version of a window that takes drops, or 0.
	uint32_t AwareVersion(xcb_window_t window)
	{
		xcb_get_property_reply_t* reply = xcb_get_property_reply(fC,
			xcb_get_property(fC, 0, window, A("XdndAware"), XCB_ATOM_ATOM, 0, 1), nullptr);
		uint32_t version = 0;
		// The property counts if it is an atom list with at least one four-byte entry; otherwise
		// the window is taken as not accepting drops.
		if (reply != nullptr && reply->type == XCB_ATOM_ATOM
			&& xcb_get_property_value_length(reply) >= 4)
			version = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
		std::free(reply);
		return version;
	}

	// The window under the pointer that takes drops, going down from the root.
	xcb_window_t TargetAt(int16_t x, int16_t y, uint32_t* version)
	{
		xcb_window_t window = fScreen->root;
		for (int depth = 0; depth < 16; depth++) {
			// The reply names the direct child of this window that holds the point, so each round
			// goes one level down, for example from the root to a window manager's frame and then
			// to the program's window. The outermost window with a version wins.
			xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(fC,
				xcb_translate_coordinates(fC, fScreen->root, window, x, y), nullptr);
			const xcb_window_t child = reply != nullptr ? reply->child : xcb_window_t(XCB_NONE);
			std::free(reply);
			if (child == XCB_NONE || child == fWindow)
				return XCB_NONE;
			if ((*version = AwareVersion(child)) != 0)
				return child;
			window = child;
		}
		return XCB_NONE;
	}

	void StartDrag(xcb_timestamp_t time)
	{
		fDragging = true;
		// Owning the selection is what brings the target's data requests to this window. The
		// target itself is found by the first motion, not here.
		xcb_set_selection_owner(fC, fWindow, A("XdndSelection"), time);
		xcb_change_property(fC, XCB_PROP_MODE_REPLACE, fWindow, A("XdndTypeList"),
			XCB_ATOM_ATOM, 32, uint32_t(fTypes.size()), fTypes.data());
	}

	void Move(int16_t x, int16_t y, xcb_timestamp_t time)
	{
		uint32_t version = 0;
		const xcb_window_t target = TargetAt(x, y, &version);
		if (target != fTarget) {
			if (fTarget != XCB_NONE)
				Send(fTarget, A("XdndLeave"), 0, 0, 0, 0);
			fTarget = target;
			// What the former target answered says nothing about the new one, and a wait left over
			// from it would hold back the first position.
			fAccepted = false;
			fWaitingStatus = false;
			if (target != XCB_NONE) {
				uint32_t types[3] = {};
				for (std::size_t i = 0; i < 3 && i < fTypes.size(); i++)
					types[i] = fTypes[i];
				// The version goes in the top byte, and the lowest bit tells the target to read
				// XdndTypeList because there are more than three types. Version 5 gives 0x05000000
				// with three types and 0x05000001 with four.
				Send(target, A("XdndEnter"),
					(std::min(version, kXdndVersion) << 24) | (fTypes.size() > 3 ? 1 : 0),
					types[0], types[1], types[2]);
			}
		}
		if (fTarget == XCB_NONE)
			return;
		// Root coordinates packed as x in the high half and y in the low: 700, 600 becomes
		// 0x02BC0258. The cast of y keeps a negative value from spilling into x.
		fPosition = {uint32_t(x) << 16 | uint16_t(y), time};
		fPositionPending = true;
		SendPosition();
	}

	// Keeps one position on its way at a time. Moves made while a status is awaited overwrite
	// fPosition, and Handle() calls this again when the status comes, so the target gets the
	// newest place and not a backlog.
	void SendPosition()
	{
		if (fWaitingStatus || !fPositionPending || fTarget == XCB_NONE)
			return;
		Send(fTarget, A("XdndPosition"), 0, fPosition.first, fPosition.second,
			A("XdndActionCopy"));
		fWaitingStatus = true;
		fPositionPending = false;
	}

	void Release(xcb_timestamp_t time)
	{
		fDragging = false;
		// Goes by the target's latest XdndStatus. Without acceptance the target is told the drag
		// left, and fDone ends Run() at once since no data will be asked for.
		if (fTarget != XCB_NONE && fAccepted) {
			Send(fTarget, A("XdndDrop"), 0, time, 0, 0);
			fDropped = true;
			fDropTime = Clock::now();
			return;
		}
		if (fTarget != XCB_NONE)
			Send(fTarget, A("XdndLeave"), 0, 0, 0, 0);
		std::fprintf(stderr, "vexomat-drag-source: released %s\n", fTarget == XCB_NONE
			? "over no window that takes drops" : "where the target did not take the drop");
		Say("drop refused");
		fStatus = 1;
		fDone = true;
	}

	const std::string* DataFor(xcb_atom_t type) const
	{
		return std::find(fTypes.begin(), fTypes.end(), type) != fTypes.end() ? &fBytes : nullptr;
	}

	void Serve(const xcb_selection_request_event_t& request)
	{
		xcb_selection_notify_event_t notify{};
		notify.response_type = XCB_SELECTION_NOTIFY;
		notify.time = request.time;
		notify.requestor = request.requestor;
		notify.selection = request.selection;
		notify.target = request.target;
		// Stays XCB_NONE, which tells the requestor it was refused, unless a branch below has
		// stored something.
		notify.property = XCB_NONE;
		// A requestor that names no property gets the data under the target's name, the convention
		// for old clients.
		const xcb_atom_t property = request.property != XCB_NONE ? request.property
			: request.target;
		const std::string* data = DataFor(request.target);
		if (request.selection != A("XdndSelection")) {
		} else if (request.target == A("TARGETS")) {
			std::vector<xcb_atom_t> list{A("TARGETS")};
			list.insert(list.end(), fTypes.begin(), fTypes.end());
			xcb_change_property(fC, XCB_PROP_MODE_REPLACE, request.requestor, property,
				XCB_ATOM_ATOM, 32, uint32_t(list.size()), list.data());
			notify.property = property;
		} else if (data != nullptr && data->size() > fChunk) {
			// Its end (the target gave up) ends the transfer.
			const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
			// Must come before the INCR property is written: the transfer advances on the
			// requestor's deletions, and one made before this would go unreported.
			xcb_change_window_attributes(fC, request.requestor, XCB_CW_EVENT_MASK, &mask);
			const uint32_t size = uint32_t(std::min<std::size_t>(
				fOptions.announce != 0 ? fOptions.announce : data->size(), UINT32_MAX));
			xcb_change_property(fC, XCB_PROP_MODE_REPLACE, request.requestor, property,
				A("INCR"), 32, 1, &size);
			// No data goes yet; the requestor's deletion of the INCR property brings the first
			// piece from NextPiece(). Asking again for the same window and property starts over at
			// offset 0.
			fPieces[{request.requestor, property}] = Piecewise{request.target, 0, false};
			notify.property = property;
		} else if (data != nullptr) {
			xcb_change_property(fC, XCB_PROP_MODE_REPLACE, request.requestor, property,
				request.target, 8, uint32_t(data->size()), data->data());
			notify.property = property;
		}
		// Sent last and in all cases, so the property is already filled when the requestor hears
		// of it.
		xcb_send_event(fC, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
			reinterpret_cast<const char*>(&notify));
	}

	// The requestor took a piece (deleted the property): the next one, then an
	// empty one to end.
	void NextPiece(const xcb_property_notify_event_t& change)
	{
		// Writing a piece is reported here as well, as a new value; acting on that would overwrite
		// data not yet read.
		if (change.state != XCB_PROPERTY_DELETE)
			return;
		auto it = fPieces.find({change.window, change.atom});
		if (it == fPieces.end())
			return;
		Piecewise& pieces = it->second;
		// Never null, since Serve() stores an entry just for types that DataFor() knows.
		const std::string& data = *DataFor(pieces.type);
		if (pieces.endSent) {
			fPieces.erase(it);
			return;
		}
		if (fOptions.pauseMs != 0)
			usleep(useconds_t(fOptions.pauseMs) * 1000);
		// With 250 bytes and a chunk of 100 the pieces are 100, 100, 50 and 0; the empty one is
		// the end mark, and the deletion after it removes the entry.
		const std::size_t size = std::min(fChunk, data.size() - pieces.offset);
		xcb_change_property(fC, XCB_PROP_MODE_REPLACE, change.window, change.atom, pieces.type,
			8, uint32_t(size), data.data() + pieces.offset);
		pieces.offset += size;
		pieces.endSent = size == 0;
		fSent += size;
		// Counts over all transfers, and the piece that reaches the limit still goes out: with a
		// limit of 150 and pieces of 100, 200 bytes are sent. The flush is needed because _Exit()
		// would leave that piece in the buffer.
		if (fOptions.dieAfter != 0 && fSent >= fOptions.dieAfter) {
			xcb_flush(fC);
			std::_Exit(3);
		}
	}

	void Handle(const xcb_generic_event_t* event)
	{
		// The top bit marks events sent by another client, as the XDND messages are; it is masked
		// off so they match their type.
		switch (event->response_type & 0x7f) {
			case XCB_BUTTON_PRESS: {
				const auto& press = *reinterpret_cast<const xcb_button_press_event_t*>(event);
				if (press.detail == 1 && !fDragging && !fDropped)
					StartDrag(press.time);
				return;
			}
			case XCB_MOTION_NOTIFY: {
				const auto& motion = *reinterpret_cast<const xcb_motion_notify_event_t*>(event);
				if (fDragging)
					Move(motion.root_x, motion.root_y, motion.time);
				return;
			}
			case XCB_BUTTON_RELEASE: {
				const auto& release = *reinterpret_cast<const xcb_button_release_event_t*>(event);
				if (release.detail == 1 && fDragging)
					Release(release.time);
				return;
			}
			case XCB_CLIENT_MESSAGE: {
				const auto& message = *reinterpret_cast<const xcb_client_message_event_t*>(event);
				if (message.type == A("WM_PROTOCOLS") && message.data.data32[0] == A("_NET_WM_PING")
					&& message.window == fWindow) {
					// The ping goes back unchanged except for its window, now the root, so the
					// asker can match the time and window it put in.
					xcb_client_message_event_t reply = message;
					reply.window = fScreen->root;
					xcb_send_event(fC, 0, fScreen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY
						| XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, reinterpret_cast<const char*>(&reply));
				} else if (message.type == A("XdndStatus") && message.data.data32[0] == fTarget) {
					// The sender was checked against fTarget, so a late status from a window
					// already left cannot release the wait or change fAccepted.
					fWaitingStatus = false;
					fAccepted = (message.data.data32[1] & 1) != 0;
					SendPosition();
				} else if (message.type == A("XdndFinished") && fDropped && !fFinished) {
					const bool taken = (message.data.data32[1] & 1) != 0;
					Say(taken ? "drop taken" : "drop refused");
					fStatus = taken ? 0 : 1;
					fFinished = true;
				}
				return;
			}
			case XCB_SELECTION_REQUEST:
				Serve(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
				return;
			case XCB_PROPERTY_NOTIFY:
				NextPiece(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
				return;
			case XCB_DESTROY_NOTIFY: {
				const xcb_window_t gone =
					reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
				// Without this, transfers to a vanished window would keep fPieces filled and
				// stretch the quiet time from 2 to 30 seconds.
				std::erase_if(fPieces, [gone](const auto& entry) { return entry.first.first == gone; });
				return;
			}
			// X errors arrive with type 0 and end here, so a request to a window that has just
			// gone does not stop the program.
			default:
				return;
		}
	}

	xcb_connection_t* const fC;
	const std::string& fBytes;
	const XdndOptions fOptions;
	xcb_screen_t* fScreen = nullptr;
	std::map<std::string, xcb_atom_t> fAtoms;
	std::vector<xcb_atom_t> fTypes;
	std::size_t fChunk = 0;
	xcb_window_t fWindow = XCB_NONE;

	bool fDragging = false;
	xcb_window_t fTarget = XCB_NONE;
	bool fAccepted = false;
	bool fWaitingStatus = false;
	bool fPositionPending = false;
	// The packed root coordinates and the time of the motion they came from.
	std::pair<uint32_t, xcb_timestamp_t> fPosition;

	bool fDropped = false;
	bool fFinished = false;
	bool fDone = false;
	int fStatus = 0;
	Clock::time_point fStarted = Clock::now();
	Clock::time_point fDropTime;
	Clock::time_point fLastActivity = Clock::now();
	// Keyed by requestor window and property, so several transfers can run side by side.
	std::map<std::pair<xcb_window_t, xcb_atom_t>, Piecewise> fPieces;
	std::size_t fSent = 0;
};

}

// Returns 2 when the connection cannot be opened or breaks, otherwise the status the drag ended
// with: 0 for a drop taken, 1 for one refused or left unfinished.
int RunXdndSource(const XdndOffer& offer, const XdndOptions& options)
{
	xcb_connection_t* c = xcb_connect(nullptr, nullptr);
	if (xcb_connection_has_error(c)) {
		std::fprintf(stderr, "vexomat-drag-source: cannot open the display\n");
		// xcb_connect() returns an object even when it fails, and that must be released too.
		xcb_disconnect(c);
		return 2;
	}
	int status = 0;
	{
		Source source(c, offer, options);
		status = source.Run();
	}
	xcb_disconnect(c);
	return status;
}
