/*
 * Keeps at most one offer per target window: an enter message starts or replaces it, a leave
 * discards it, a drop marks it as dropped. TakeDrop then moves a dropped offer out and forgets it,
 * so a second call finds nothing.
 */
#include "XdndWatch.h"

#include <QByteArray>

#include "X11Atoms.h"

namespace display {

XdndWatch::XdndWatch(xcb_connection_t* c)
	: XdndWatch(Intern(c, std::array{"XdndEnter", "XdndLeave", "XdndDrop"}))
{
}

XdndWatch::XdndWatch(const std::array<xcb_atom_t, 3>& atoms)
	: fEnter(atoms[0]), fLeave(atoms[1]), fDrop(atoms[2])
{
}

bool XdndWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
	if (eventType != "xcb_generic_event_t")
		return false;
	const auto* event = static_cast<const xcb_generic_event_t*>(message);
	// The top bit marks events sent by another client, as XDND messages are; unmasked, 33
	// (XCB_CLIENT_MESSAGE) would arrive as 161 and not match.
	if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
		return false;
	const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
	if (client->format != 32 || client->type == XCB_ATOM_NONE)
		return false;
	const uint32_t* data = client->data.data32;
	if (client->type == fEnter) {
		XdndOffer offer;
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
		// A drop counts only when it names the source of the window's latest enter.
		if (it != fOffers.end() && it->second.source == data[0]) {
			it->second.time = data[2];
			it->second.dropped = true;
		}
	}
	return false;
}

bool XdndWatch::TakeDrop(xcb_window_t window, XdndOffer* offer)
{
	auto it = fOffers.find(window);
	if (it == fOffers.end() || !it->second.dropped)
		return false;
	*offer = std::move(it->second);
	fOffers.erase(it);
	return true;
}

}
