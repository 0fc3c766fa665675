/*
 * What the web page calls in the flame library, as plain numbers and pointers
 * that JavaScript can pass. Not an interface for anything but the page and its
 * benchmark: it keeps the last flame in a global, one caller at a time.
 */
#ifndef VEXOMAT_FLAME_EXPORTS_H
#define VEXOMAT_FLAME_EXPORTS_H

#include <stddef.h>
#include <stdint.h>

#include <vexomat/flame.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Composes a flame from book (NULL: the built-in one) drawn from a source seeded
 * with seed: a reply that quotes the text_length bytes at text, or a plain flame
 * when text is NULL. Names and the other options mean what they mean in
 * vexomat_flame_options. Returns a vexomat_flame_status; the flame of an earlier
 * call is freed.
 */
int vexomat_web_compose(uint32_t seed, const vexomat_flame_book *book, int style, int titles,
	const char *from, const char *target, unsigned int modifiers, const char *text,
	size_t text_length);

/* The flame of the last call (NULL when it failed) and its length in bytes. */
const char *vexomat_web_flame(void);
size_t vexomat_web_flame_length(void);

#ifdef __cplusplus
}
#endif

#endif /* VEXOMAT_FLAME_EXPORTS_H */
