// The drag source's own XDND side: see XdndSource.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The types offered, in order, each with the same bytes.
struct XdndOffer {
	std::vector<std::string> types;
	std::string bytes;
};

struct XdndOptions {
	// Data larger than this goes in pieces of this size.
	std::size_t chunk = std::size_t(256) << 10;
	// Ends the program abruptly once this many bytes went in pieces (0: never).
	std::size_t dieAfter = 0;
	// Waits this long before each piece, as a slow program does.
	unsigned pauseMs = 0;
	// The size it says data sent in pieces has (0: the true size).
	std::size_t announce = 0;
};

// Shows the source window, drags on a press of the first button in it, and ends
// once the drop is over and its data fetched: 0 when the drop was taken, 1 when
// it was refused, 2 when the display could not be used.
int RunXdndSource(const XdndOffer& offer, const XdndOptions& options);
