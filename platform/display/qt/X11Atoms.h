// Inside the display: X11 atoms by name, for the display's own connections.
#pragma once

#include <array>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace display {

inline xcb_atom_t Intern(xcb_connection_t* c, const char* name)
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

}
