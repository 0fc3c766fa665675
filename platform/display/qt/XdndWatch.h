// Inside the display, main thread only. X11 only: what the XDND messages Qt gets
// for our windows say of each drag (which types it offers, which program offers
// them) and of its drop (when it was made). Qt goes on handling them as before.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QAbstractNativeEventFilter>

#include <array>
#include <map>
#include <vector>

#include <xcb/xcb.h>

namespace display {

// What the watch saw of one drag, and of its drop.
struct XdndOffer {
	xcb_window_t source = XCB_NONE;
	std::vector<xcb_atom_t> types;
	bool moreTypes = false;	// the full list is the source's XdndTypeList
	xcb_timestamp_t time = XCB_CURRENT_TIME;
	bool dropped = false;
};

class XdndWatch : public QAbstractNativeEventFilter {
public:
	explicit XdndWatch(xcb_connection_t* c);

	bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

	// The drop being delivered to `window`, once.
	bool TakeDrop(xcb_window_t window, XdndOffer* offer);

private:
	explicit XdndWatch(const std::array<xcb_atom_t, 3>& atoms);

	const xcb_atom_t fEnter, fLeave, fDrop;
	std::map<xcb_window_t, XdndOffer> fOffers;
};

}
