// The flame library's C interface on the engine: each call composes on the
// caller's random source into a FlameBuffer and hands the text over; a book is
// read by the book reader. Nothing here is global; the phrase tables the engine
// reads are constant, and so is a book once read.
#include <vexomat/flame.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include <BookReader.h>
#include <Composition.h>
#include <RandomSource.h>

#include "FlameBuffer.h"

// Composing calls all end in Compose, which has ReadOptions check the options and fill a
// FlameRequest, runs ComposeFlame on the caller's random source and releases the buffer's memory
// to the caller. The book calls pass what the reader returns to HandOver, which splits it into a
// book handle and a text of problems. The exported functions below mostly check pointers and pick
// arguments for these helpers. Results come back as a status, with outputs written through the
// caller's pointers.
struct vexomat_flame_random {
	explicit vexomat_flame_random(std::uint32_t seed) : source(seed) {}
	SeededRand source;
};

// HandOver makes one only from a reading that has a book, so `loaded` is never null and the
// functions below follow it unchecked.
struct vexomat_flame_book {
	std::unique_ptr<LoadedBook> loaded;
};

namespace {

// vexomat_flame_strerror spells this limit out in its text, so the two change together.
constexpr int kMostTitles = 6;
constexpr unsigned kModifiers = VEXOMAT_FLAME_DISBELIEF | VEXOMAT_FLAME_PUTZ | VEXOMAT_FLAME_CAPS;
// The struct as the first version of the interface has it: a caller built against
// it passes this size.
constexpr std::size_t kFirstOptionsSize = offsetof(vexomat_flame_options, modifiers)
	+ sizeof(unsigned int);

// ReadOptions passes the modifier bits on to the engine as they are, without translating them, so
// the build must stop if the two sets of values ever differ.
static_assert(VEXOMAT_FLAME_DISBELIEF == unsigned(kOptionDisbelief));
static_assert(VEXOMAT_FLAME_PUTZ == unsigned(kOptionPutz));
static_assert(VEXOMAT_FLAME_CAPS == unsigned(kOptionCapitals));

// Reads the caller's options (as many bytes as it says it has) into a request.
vexomat_flame_status ReadOptions(const vexomat_flame_options* given, FlameRequest& request)
{
	// Defaults go in first: a caller with a shorter struct overwrites only the fields it has, and
	// the rest keep these values.
	vexomat_flame_options options;
	vexomat_flame_options_init(&options);
	if (given != nullptr) {
		if (given->size < kFirstOptionsSize)
			return VEXOMAT_FLAME_ERROR_OPTIONS_SIZE;
		// A newer caller's struct is accepted when whatever this library does not
		// know of it is zero, as such fields must be by default.
		const auto* const bytes = reinterpret_cast<const unsigned char*>(given);
		// Were the struct 40 bytes here and the caller's 48, bytes 40 to 47 would have to be zero.
		// For a size equal or smaller the loop does not run.
		for (std::size_t n = sizeof options; n < given->size; n++) {
			if (bytes[n] != 0)
				return VEXOMAT_FLAME_ERROR_OPTIONS_SIZE;
		}
		std::memcpy(&options, given, std::min(given->size, sizeof options));
		// The copy brought the caller's size along; this one describes the local struct again.
		options.size = sizeof options;
	}
	// 0 and 6 both pass; -1 and 7 do not.
	if (options.titles < 0 || options.titles > kMostTitles)
		return VEXOMAT_FLAME_ERROR_TITLES;
	if ((options.modifiers & ~kModifiers) != 0)
		return VEXOMAT_FLAME_ERROR_MODIFIERS;

	// The names as vexomat-flame takes them: its defaults when none is given, and
	// the options window's when one is empty.
	const char* from = options.from == nullptr ? "Yours truly" : options.from;
	if (*from == '\0')
		from = "Yours Truly";
	// Null and empty share one default here, whereas for `from` they differ in the capital T.
	const char* target = options.target == nullptr || *options.target == '\0'
		? "Mr. Bozo" : options.target;
	request = FlameRequest{options.style, FlameNames{target, from, options.titles},
		int(options.modifiers)};
	return VEXOMAT_FLAME_OK;
}

vexomat_flame_status Compose(vexomat_flame_random* source, const vexomat_flame_book* book,
	const vexomat_flame_options* options, const ReplyText* text, char** flame,
	std::size_t* length)
{
	// Cleared before any check, so that a caller sees null and 0 after every error. `length` may
	// be null throughout; `flame` may not.
	if (flame != nullptr)
		*flame = nullptr;
	if (length != nullptr)
		*length = 0;
	if (source == nullptr || flame == nullptr)
		return VEXOMAT_FLAME_ERROR_NULL;
	FlameRequest request{};
	const vexomat_flame_status status = ReadOptions(options, request);
	if (status != VEXOMAT_FLAME_OK)
		return status;

	// Must come after ReadOptions, which assigns the whole request and would wipe the book out.
	if (book != nullptr)
		request.book = &book->loaded->Book();

	FlameBuffer S;
	ComposeFlame(S, request, text, source->source);
	std::size_t size = 0;
	// Null here means only that memory ran out at some point, in which case the partial text is
	// dropped. An empty flame still comes back as an allocated "".
	char* const composed = S.Release(&size);
	if (composed == nullptr)
		return VEXOMAT_FLAME_ERROR_NO_MEMORY;
	*flame = composed;
	if (length != nullptr)
		*length = size;
	return VEXOMAT_FLAME_OK;
}

vexomat_flame_status ComposeReply(vexomat_flame_random* source, const vexomat_flame_book* book,
	const vexomat_flame_options* options, const char* text, std::size_t text_length,
	char** flame, std::size_t* length)
{
	// Compose is not reached on this path, so the outputs are cleared here as well.
	if (text == nullptr && text_length != 0) {
		if (flame != nullptr)
			*flame = nullptr;
		if (length != nullptr)
			*length = 0;
		return VEXOMAT_FLAME_ERROR_NULL;
	}
	// Null with length 0 counts as an empty text: `begin` then points at a real string, and
	// Compose still gets a reply rather than null.
	const char* const begin = text != nullptr ? text : "";
	const ReplyText reply{begin, begin + text_length};
	return Compose(source, book, options, &reply, flame, length);
}

// Hands a reading over as the C interface gives it: the book, and the problems
// as one text in memory of malloc.
vexomat_flame_status HandOver(BookReading reading, std::string_view file,
	vexomat_flame_book** book, char** problems)
{
	// Problems are handed over whether or not there is a book, so the caller may have a text to
	// free even after success. With no problems the pointer stays null.
	if (problems != nullptr) {
		*problems = nullptr;
		std::string text;
		for (const BookProblem& problem : reading.problems)
			text += DescribeProblem(file, problem) + "\n";
		if (!text.empty()) {
			*problems = static_cast<char*>(std::malloc(text.size() + 1));
			// Returning here leaves *book null; the book just read is destroyed with `reading`.
			if (*problems == nullptr)
				return VEXOMAT_FLAME_ERROR_NO_MEMORY;
			std::memcpy(*problems, text.c_str(), text.size() + 1);
		}
	}
	if (reading.book == nullptr)
		return VEXOMAT_FLAME_ERROR_BOOK;
	*book = new (std::nothrow) vexomat_flame_book{std::move(reading.book)};
	// By now *problems may be set, and it stays the caller's to free even when this allocation
	// fails.
	return *book != nullptr ? VEXOMAT_FLAME_OK : VEXOMAT_FLAME_ERROR_NO_MEMORY;
}

}	// namespace

extern "C" {

vexomat_flame_random* vexomat_flame_random_new(std::uint32_t seed)
{
	void* const memory = std::malloc(sizeof(vexomat_flame_random));
	// Built in memory from malloc, so that running out gives null instead of an exception;
	// vexomat_flame_random_free must therefore undo it in two steps, destructor and then free.
	return memory != nullptr ? new (memory) vexomat_flame_random(seed) : nullptr;
}

void vexomat_flame_random_free(vexomat_flame_random* source)
{
	if (source != nullptr) {
		source->~vexomat_flame_random();
		std::free(source);
	}
}

vexomat_flame_status vexomat_flame_random_seed(vexomat_flame_random* source, std::uint32_t seed)
{
	if (source == nullptr)
		return VEXOMAT_FLAME_ERROR_NULL;
	source->source.Seed(seed);
	return VEXOMAT_FLAME_OK;
}

std::int32_t vexomat_flame_random_next(vexomat_flame_random* source)
{
	// Draws from the same sequence the compose calls use, so a call between two flames changes the
	// second.
	return source == nullptr ? -1 : source->source();
}

vexomat_flame_status vexomat_flame_compose(vexomat_flame_random* source,
	const vexomat_flame_options* options, char** flame, std::size_t* length)
{
	return Compose(source, nullptr, options, nullptr, flame, length);
}

vexomat_flame_status vexomat_flame_compose_reply(vexomat_flame_random* source,
	const vexomat_flame_options* options, const char* text, std::size_t text_length,
	char** flame, std::size_t* length)
{
	return ComposeReply(source, nullptr, options, text, text_length, flame, length);
}

void vexomat_flame_free(char* flame)
{
	// Matches the malloc memory that FlameBuffer::Release gives away; null is fine.
	std::free(flame);
}

vexomat_flame_status vexomat_flame_book_parse(const char* bytes, std::size_t length,
	const char* file, vexomat_flame_book** book, char** problems)
{
	// Done ahead of the null check, so that *problems is defined on every return.
	if (problems != nullptr)
		*problems = nullptr;
	if (book == nullptr || (bytes == nullptr && length != 0))
		return VEXOMAT_FLAME_ERROR_NULL;
	*book = nullptr;
	// A string_view cannot be made from a null pointer, so a nameless book is called "book" in its
	// problem lines.
	const std::string_view name = file != nullptr ? file : "book";
	return HandOver(ReadBook(std::string_view(bytes != nullptr ? bytes : "", length), name), name,
		book, problems);
}

vexomat_flame_status vexomat_flame_book_read(const char* path, vexomat_flame_book** book,
	char** problems)
{
	if (problems != nullptr)
		*problems = nullptr;
	if (book == nullptr || path == nullptr)
		return VEXOMAT_FLAME_ERROR_NULL;
	*book = nullptr;
	return HandOver(ReadBookFile(path), path, book, problems);
}

void vexomat_flame_book_free(vexomat_flame_book* book)
{
	delete book;
}

const char* vexomat_flame_book_name(const vexomat_flame_book* book)
{
	return book != nullptr ? book->loaded->Name().c_str() : nullptr;
}

const char* vexomat_flame_book_language(const vexomat_flame_book* book)
{
	return book != nullptr ? book->loaded->Language().c_str() : nullptr;
}

vexomat_flame_status vexomat_flame_compose_book(vexomat_flame_random* source,
	const vexomat_flame_book* book, const vexomat_flame_options* options, char** flame,
	std::size_t* length)
{
	// A null book is accepted and gives the same as vexomat_flame_compose.
	return Compose(source, book, options, nullptr, flame, length);
}

vexomat_flame_status vexomat_flame_compose_reply_book(vexomat_flame_random* source,
	const vexomat_flame_book* book, const vexomat_flame_options* options, const char* text,
	std::size_t text_length, char** flame, std::size_t* length)
{
	return ComposeReply(source, book, options, text, text_length, flame, length);
}

const char* vexomat_flame_version(void)
{
	return VEXOMAT_FLAME_VERSION_STRING;
}

const char* vexomat_flame_strerror(vexomat_flame_status status)
{
	// Without a default case the compiler can warn of a status left out; a number that is no known
	// status falls through to the last line.
	switch (status) {
		case VEXOMAT_FLAME_OK: return "success";
		case VEXOMAT_FLAME_ERROR_NULL: return "a required pointer is null";
		case VEXOMAT_FLAME_ERROR_OPTIONS_SIZE: return "the options' size is not one this library knows";
		case VEXOMAT_FLAME_ERROR_TITLES: return "the number of titles is not 0 to 6";
		case VEXOMAT_FLAME_ERROR_MODIFIERS: return "an unknown modifier is set";
		case VEXOMAT_FLAME_ERROR_NO_MEMORY: return "out of memory";
		case VEXOMAT_FLAME_ERROR_BOOK: return "the phrase book cannot be read or has errors";
	}
	return "unknown status";
}

}	// extern "C"
