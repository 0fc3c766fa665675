/* A C program on the installed flame library: composes flames as vexomat-flame
 * does and writes them out the same way, so the two can be compared byte for byte.
 *   consumer-c SEED STYLE TITLES MODIFIERS FROM TARGET COUNT [REPLY-FILE]
 * FROM or TARGET "@none" passes NULL (the library's defaults). */
#include <stdio.h>
#include <stdlib.h>

#include <vexomat/flame.h>

static const char *name(const char *argument)
{
	return argument[0] == '@' ? NULL : argument;
}

int main(int argc, char **argv)
{
	if (argc < 8 || argc > 9) {
		fprintf(stderr, "usage: %s SEED STYLE TITLES MODIFIERS FROM TARGET COUNT [REPLY-FILE]\n",
			argv[0]);
		return 2;
	}
	char *text = NULL;
	size_t text_length = 0;
	if (argc == 9) {
		FILE *file = fopen(argv[8], "rb");
		if (file == NULL)
			return 2;
		size_t capacity = 0;
		for (;;) {
			if (text_length == capacity) {
				capacity = capacity ? capacity * 2 : 65536;
				text = realloc(text, capacity);
				if (text == NULL)
					return 2;
			}
			size_t got = fread(text + text_length, 1, capacity - text_length, file);
			if (got == 0)
				break;
			text_length += got;
		}
		fclose(file);
	}

	vexomat_flame_options options;
	vexomat_flame_options_init(&options);
	options.style = atoi(argv[2]);
	options.titles = atoi(argv[3]);
	options.modifiers = (unsigned) strtoul(argv[4], NULL, 10);
	options.from = name(argv[5]);
	options.target = name(argv[6]);
	long count = atol(argv[7]);

	vexomat_flame_random *source = vexomat_flame_random_new((uint32_t) strtoul(argv[1], NULL, 10));
	if (source == NULL)
		return 1;
	for (long n = 0; n < count; n++) {
		char *flame;
		size_t length;
		vexomat_flame_status status = argc == 9
			? vexomat_flame_compose_reply(source, &options, text, text_length, &flame, &length)
			: vexomat_flame_compose(source, &options, &flame, &length);
		if (status != VEXOMAT_FLAME_OK) {
			fprintf(stderr, "%s\n", vexomat_flame_strerror(status));
			return 1;
		}
		if (n > 0)
			fputs("\n%\n", stdout);
		fwrite(flame, 1, length, stdout);
		vexomat_flame_free(flame);
	}
	vexomat_flame_random_free(source);
	free(text);
	return fflush(stdout) == 0 ? 0 : 1;
}
