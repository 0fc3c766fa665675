// vexomat-flame: composes flames on the command line, on the same engine as the
// desktop program, for scripts and for machines without a display.
#include <cstdio>

#include "FlameCommand.h"

int main(int argc, char* argv[])
{
	const FlameArguments arguments = ParseFlameArguments(argc, argv);
	if (!arguments.error.empty()) {
		std::fprintf(stderr, "vexomat-flame: %s (try --help)\n", arguments.error.c_str());
		return 2;
	}
	return RunFlameCommand(arguments.command, stdin, stdout, stderr);
}
