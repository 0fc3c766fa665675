/*
 * The web page's way into the flame library: one call composes one flame from a
 * seed, a book and the options, as vexomat-flame --seed --book does, and keeps it
 * until the next call, so that the page reads it straight out of memory (a WebAssembly program's
 * standard output is no channel for text that may not end in a newline). The
 * benchmarks build the same file natively, so both sides run the same calls.
 */
#include <stddef.h>
#include <stdint.h>

#include <vexomat/flame.h>

#include "FlameExports.h"

static char *flame;
static size_t flame_length;

int vexomat_web_compose(uint32_t seed, const vexomat_flame_book *book, int style, int titles,
	const char *from, const char *target, unsigned int modifiers, const char *text,
	size_t text_length)
{
	vexomat_flame_free(flame);
	flame = NULL;
	flame_length = 0;

	vexomat_flame_options options;
	vexomat_flame_options_init(&options);
	options.style = style;
	options.titles = titles;
	options.from = from;
	options.target = target;
	options.modifiers = modifiers;

	vexomat_flame_random *source = vexomat_flame_random_new(seed);
	if (source == NULL)
		return VEXOMAT_FLAME_ERROR_NO_MEMORY;
	vexomat_flame_status status = text != NULL
		? vexomat_flame_compose_reply_book(source, book, &options, text, text_length, &flame,
			&flame_length)
		: vexomat_flame_compose_book(source, book, &options, &flame, &flame_length);
	vexomat_flame_random_free(source);
	return status;
}

const char *vexomat_web_flame(void)
{
	return flame;
}

size_t vexomat_web_flame_length(void)
{
	return flame_length;
}
