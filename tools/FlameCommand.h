// The vexomat-flame command: its arguments and its run.
// FlameCommand holds what the arguments ask for; ParseFlameArguments turns an
// argument list into one (or a one-line error); RunFlameCommand composes the flames
// on the engine and writes them out. It draws no window and sends no mail.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct FlameCommand {
	int style = 0;
	std::string from = "Yours truly";
	std::string target = "Mr. Bozo";
	int titles = 0;
	int options = 0;
	std::optional<std::string> reply;	// a path, or "-" for standard input
	std::optional<std::uint32_t> seed;
	std::int64_t count = 1;
	std::optional<std::string> book;	// a file (with a '/' or ending in .toml) or a name
	std::optional<std::string> checkBook;	// a file
	bool listBooks = false;
	bool help = false;
	bool version = false;
};

struct FlameArguments {
	FlameCommand command;
	std::string error;	// empty when the arguments are good
};

FlameArguments ParseFlameArguments(int argc, const char* const argv[]);

// The usage text that --help prints.
const char* FlameUsage();

// Composes and writes the flames, or lists or checks books. Returns the exit
// status: 0 on success, 2 when the reply text or the book cannot be read or the
// book checked has errors (no flame is written then), 1 when the output cannot
// be written.
int RunFlameCommand(const FlameCommand& command, std::FILE* in, std::FILE* out,
	std::FILE* err);
