/*
 * The native side of the web page's benchmark: composes COUNT plain flames, seeds
 * 1 to COUNT, through the same calls the page makes into the library
 * (web/FlameExports.c), and prints the nanoseconds per flame.
 * Usage: bench_web_native COUNT
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "FlameExports.h"

int main(int argc, char **argv)
{
	const long count = argc == 2 ? strtol(argv[1], NULL, 10) : 0;
	if (count <= 0) {
		fputs("usage: bench_web_native COUNT\n", stderr);
		return 2;
	}
	struct timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	size_t bytes = 0;
	for (long seed = 1; seed <= count; seed++) {
		if (vexomat_web_compose((uint32_t)seed, 0, 0, "Yours truly", "Mr. Bozo", 0, NULL, 0) != 0)
			return 1;
		bytes += vexomat_web_flame_length();
	}
	clock_gettime(CLOCK_MONOTONIC, &end);
	const double ns = (end.tv_sec - start.tv_sec) * 1e9 + (end.tv_nsec - start.tv_nsec);
	printf("%.1f ns per flame, %zu bytes\n", ns / count, bytes);
	return 0;
}
