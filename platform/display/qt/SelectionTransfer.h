// Inside the display. X11 only: one drop's data, fetched from the program it came
// from on a connection of the display's own. It is asked for on the main thread,
// at the drop, so that the source gets every request before it hears that the
// drop is over, and received on a thread of its own, in pieces (INCR) where the
// source sends it so, up to 512 MiB in all. A transfer that fails says so in one
// line on standard error.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QPointF>

#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "DisplayInput.h"
#include "XdndWatch.h"

namespace display {

class SelectionTransfer {
public:
	// How the text of a drop is read.
	enum class TextKind { Utf8, AsItCame, Latin1 };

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

	~SelectionTransfer();

	// Main thread. Null when the display cannot be reached again.
	static std::unique_ptr<SelectionTransfer> Ask(const std::string& displayName,
		const XdndOffer& offer, uint32 window, QPointF where);

	// The transfer's thread: true with the drop message made, false when cancelled.
	bool Receive(int cancelFd, Dropped* dropped);

	uint32 TargetWindow() const { return fWindow; }

private:
	SelectionTransfer() = default;

	std::vector<xcb_atom_t> TypeList(xcb_atom_t typeList);

	// The text once, in the best of its offered forms, and every other type named
	// as a MIME type.
	void Choose(const std::vector<xcb_atom_t>& types);

	bool Pending() const;
	void Fail(Receipt& receipt, std::string why);
	void FailAll(const std::string& why);
	std::string TooBig() const;

	// The property's value, deleting it; false when it is not there.
	bool Read(xcb_atom_t property, std::vector<char>* into, xcb_atom_t* type);

	Receipt* Asked(const xcb_selection_notify_event_t& notify);
	void Handle(const xcb_generic_event_t* event);

	// The source's answer to one of our requests: the data, or the size of the
	// pieces to come.
	void Answered(const xcb_selection_notify_event_t& notify);

	// The next piece of data sent in pieces; an empty one ends it.
	void PieceCame(const xcb_property_notify_event_t& change);

	void Add(Receipt& receipt, const char* bytes, std::size_t size);

	// One line for the first type that did not come.
	void Report() const;

	// As the display makes every drop message: one field per offered type, named
	// by its MIME type, the text as "text/plain", then where it was dropped.
	Dropped Message();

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
