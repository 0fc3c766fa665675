/*
 * The native side of the web page's benchmark: composes COUNT plain flames, seeds
 * 1 to COUNT, through the same calls the page makes into the library
 * (web/FlameExports.c), and prints the nanoseconds per flame; then makes COUNT
 * random sources, seeds 1 to COUNT, as each of those flames does, draws the first
 * value of each, and prints the nanoseconds per seeding. Usage: bench_web_native COUNT
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <vexomat/flame.h>

#include "FlameExports.h"

static double Elapsed(const struct timespec *start)
{
	struct timespec end;
	clock_gettime(CLOCK_MONOTONIC, &end);
	return (end.tv_sec - start->tv_sec) * 1e9 + (end.tv_nsec - start->tv_nsec);
}

int main(int argc, char **argv)
{
	const long count = argc == 2 ? strtol(argv[1], NULL, 10) : 0;
	if (count <= 0) {
		fputs("usage: bench_web_native COUNT\n", stderr);
		return 2;
	}
	struct timespec start;
	clock_gettime(CLOCK_MONOTONIC, &start);
	size_t bytes = 0;
	for (long seed = 1; seed <= count; seed++) {
		if (vexomat_web_compose((uint32_t)seed, NULL, 0, 0, "Yours truly", "Mr. Bozo", 0, NULL, 0) != 0)
			return 1;
		bytes += vexomat_web_flame_length();
	}
	printf("%.1f ns per flame, %zu bytes\n", Elapsed(&start) / count, bytes);

	clock_gettime(CLOCK_MONOTONIC, &start);
	int32_t drawn = 0;
	for (long seed = 1; seed <= count; seed++) {
		vexomat_flame_random *source = vexomat_flame_random_new((uint32_t)seed);
		if (source == NULL)
			return 1;
		drawn ^= vexomat_flame_random_next(source);
		vexomat_flame_random_free(source);
	}
	printf("%.1f ns per seeding, %d drawn\n", Elapsed(&start) / count, (int)drawn);
	return 0;
}
