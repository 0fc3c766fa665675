// vexomat-write-book: writes the built-in book as a phrase book file, so that the
// compiled tables stay the one source of the file installed beside the other books
// (the build runs it; a test reads the file back and finds the same book).
// Strings are TOML basic strings, escaped so that every byte reads back the same.
#include <cstdio>
#include <string>

#include <FlameData.h>
#include <PhraseBook.h>

namespace {

std::string Quoted(const char* text)
{
	std::string quoted = "\"";
	for (const char* p = text; *p != '\0'; p++) {
		const unsigned char c = static_cast<unsigned char>(*p);
		if (c == '"' || c == '\\') {
			quoted += '\\';
			quoted += char(c);
		} else if (c == '\n') {
			quoted += "\\n";
		} else if (c == '\t') {
			quoted += "\\t";
		} else if (c < 0x20 || c == 0x7F) {
			char escape[8];
			std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
			quoted += escape;
		} else {
			quoted += char(c);
		}
	}
	return quoted + "\"";
}

void WriteTable(std::FILE* out, const char* key, const PhraseTable& table)
{
	std::fprintf(out, "%s = [\n", key);
	for (int row = 0; row < table.length; row++)
		std::fprintf(out, "\t%s,\n", Quoted(table.rows[row]).c_str());
	std::fputs("]\n", out);
}

}	// namespace

int main(int argc, char* argv[])
{
	if (argc != 2) {
		std::fputs("usage: vexomat-write-book FILE\n", stderr);
		return 2;
	}
	std::FILE* const out = std::fopen(argv[1], "w");
	if (out == nullptr) {
		std::perror(argv[1]);
		return 1;
	}
	const PhraseBook& book = kBuiltInBook;
	std::fputs(
		"# The phrases Vexomat composes with when no other book is chosen, as a\n"
		"# phrase book file (see vexomat-book(5)): a start for a book of your own.\n"
		"# Rows are drawn by their place in each table, so the same seed gives the\n"
		"# same flame only from the same rows in the same order.\n"
		"\n"
		"[book]\n"
		"name = \"Classic\"\n"
		"language = \"en\"\n", out);
	std::fprintf(out, "title = %s\n", Quoted(book.title).c_str());
	WriteTable(out, "insults", book.insults);
	const char* const styles[] = {"educated", "k12", "cold-fusion"};
	for (int style = 0; style < 3; style++) {
		std::fprintf(out, "\n[%s]\n", styles[style]);
		WriteTable(out, "intros", book.styles[style].intros);
		WriteTable(out, "bodies", book.styles[style].bodies);
		WriteTable(out, "outros", book.styles[style].outros);
		WriteTable(out, "ends", book.styles[style].ends);
	}
	if (std::fclose(out) != 0) {
		std::perror(argv[1]);
		return 1;
	}
	return 0;
}
