// Usage: vexomat-wm-ping WINDOW
//
// Asks the program that owns WINDOW (an X window id) whether it is alive, as a
// window manager does (_NET_WM_PING), and waits for its answer. The program reads
// its X events in order, so once it answers it has read every input event sent to
// it before: the end-to-end harness waits for this after pressing keys instead of
// pausing. A window that leaves the screen meanwhile (hidden or destroyed: its
// program has read the key that closed it) counts as an answer. Exits 0 once
// answered, 1 after a minute without an answer, 2 on bad arguments or without a
// display.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Intern(xcb_connection_t* c, const char* name)
{
	xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c,
		xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
	const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
	std::free(reply);
	return atom;
}

// A time no other ping carries: the server's time now, read from a property change.
xcb_timestamp_t ServerTime(xcb_connection_t* c, xcb_window_t own)
{
	const uint8_t byte = 0;
	xcb_change_property(c, XCB_PROP_MODE_APPEND, own, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
		&byte);
	xcb_flush(c);
	while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
		const bool changed = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
		const xcb_timestamp_t time = changed
			? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
		std::free(event);
		if (changed)
			return time;
	}
	return XCB_CURRENT_TIME;
}

}

int main(int argc, char** argv)
{
	char* end = nullptr;
	const unsigned long window = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
	if (window == 0 || end == nullptr || *end != '\0') {
		std::fprintf(stderr, "usage: vexomat-wm-ping WINDOW\n");
		return 2;
	}
	xcb_connection_t* c = xcb_connect(nullptr, nullptr);
	if (xcb_connection_has_error(c)) {
		std::fprintf(stderr, "vexomat-wm-ping: cannot open the display\n");
		return 2;
	}
	xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
	// The answer goes to the root window, to those watching its structure.
	const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
	xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &rootMask);
	const xcb_window_t own = xcb_generate_id(c);
	const uint32_t ownMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
	xcb_create_window(c, 0, own, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
		XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &ownMask);
	const xcb_atom_t protocols = Intern(c, "WM_PROTOCOLS");
	const xcb_atom_t ping = Intern(c, "_NET_WM_PING");
	const xcb_timestamp_t time = ServerTime(c, own);
	// Its leaving the screen answers too; watched only from here on, since the
	// wait for the time above passes other events by.
	const uint32_t targetMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
	if (xcb_generic_error_t* error = xcb_request_check(c, xcb_change_window_attributes_checked(c,
			xcb_window_t(window), XCB_CW_EVENT_MASK, &targetMask))) {
		std::free(error);
		xcb_disconnect(c);
		return 0;
	}

	xcb_client_message_event_t message{};
	message.response_type = XCB_CLIENT_MESSAGE;
	message.format = 32;
	message.window = xcb_window_t(window);
	message.type = protocols;
	message.data.data32[0] = ping;
	message.data.data32[1] = time;
	message.data.data32[2] = xcb_window_t(window);
	xcb_send_event(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
		reinterpret_cast<const char*>(&message));
	xcb_flush(c);

	const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
	for (;;) {
		while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
			bool answered = false;
			if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
				const auto* reply = reinterpret_cast<xcb_client_message_event_t*>(event);
				answered = reply->type == protocols && reply->data.data32[0] == ping
					&& reply->data.data32[1] == time && reply->data.data32[2] == window;
			} else if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
				answered = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window;
			} else if ((event->response_type & 0x7f) == XCB_UNMAP_NOTIFY) {
				answered = reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == window;
			}
			std::free(event);
			if (answered) {
				xcb_disconnect(c);
				return 0;
			}
		}
		if (xcb_connection_has_error(c))
			break;
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now()).count();
		if (left <= 0)
			break;
		pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
		poll(&fd, 1, int(left));
	}
	std::fprintf(stderr, "vexomat-wm-ping: window 0x%lx did not answer\n", window);
	xcb_disconnect(c);
	return 1;
}
