// Fuzzes the book reader with any bytes as a book file, and composes from every
// book it accepts: a plain flame and a reply to the same bytes. Besides the
// sanitizers' findings it checks what must hold of every reading: a book comes
// back exactly when no problem is an error, every problem has a place in the file,
// and a book's every table has rows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <BookReader.h>
#include <Composition.h>
#include <RandomSource.h>
#include <String.h>

namespace {

void Fail(const char* what)
{
	std::fprintf(stderr, "book reader: %s\n", what);
	std::abort();
}

void CheckTables(const PhraseBook& book)
{
	const auto good = [](const PhraseTable& table) {
		return table.rows != nullptr && table.length > 0 && table.length <= kMostRows;
	};
	for (const PhraseStyle& style : book.styles) {
		if (!good(style.intros) || !good(style.bodies) || !good(style.outros) || !good(style.ends))
			Fail("a style's table is empty");
	}
	if (!good(book.insults) || book.title == nullptr)
		Fail("the insults or the title are missing");
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	const std::string_view bytes(reinterpret_cast<const char*>(data), size);
	const BookReading reading = ReadBook(bytes, "fuzz.toml");
	if ((reading.book != nullptr) == reading.HasErrors())
		Fail("a book came back with errors, or none without");
	for (const BookProblem& problem : reading.problems) {
		if (problem.line < 1 || problem.column < 1 || problem.message.empty())
			Fail("a problem without its place or its words");
	}
	if (reading.book == nullptr)
		return 0;
	const PhraseBook& book = reading.book->Book();
	CheckTables(book);
	for (int style = 0; style < 3; style++) {
		const FlameRequest request{style, FlameNames{"Target", "From", 6}, 7, &book};
		SeededRand random(std::uint32_t(size) + std::uint32_t(style));
		BString plain;
		ComposeFlame(plain, request, nullptr, random);
		const ReplyText text{bytes.data(), bytes.data() + bytes.size()};
		BString reply;
		ComposeFlame(reply, request, &text, random);
	}
	return 0;
}
