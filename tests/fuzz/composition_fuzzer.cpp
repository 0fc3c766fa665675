// Fuzzes the composition of one flame: any style, names, number of titles, option
// bits and text to answer (or none), with rand() seeded from the input. Besides
// the sanitizers' findings it checks what must hold of every flame: the same seed
// gives the same bytes, the text holds no NUL, the trailer and footnote that the
// options ask for are there, and the size stays within what the pieces allow.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include <Composition.h>
#include <Expansion.h>

namespace {

// No phrase of the book is longer than this, nor has more placeholders.
constexpr std::size_t kLongestPhrase = 2048;
constexpr std::size_t kMostPlaceholders = 16;
// Intro, up to six bodies (or a body per quote block), outro and end.
constexpr std::size_t kMostPhrases = 9;

void Fail(const char* what, const std::string& flame)
{
	std::fprintf(stderr, "composition: %s\n--- flame (%zu bytes) ---\n%.4000s\n", what,
		flame.size(), flame.c_str());
	std::abort();
}

std::string Compose(unsigned seed, int style, const std::string& target,
	const std::string& from, int options, const char* flame_text)
{
	std::srand(seed);
	BString S;
	ComposeFlame(S, style, target.c_str(), from.c_str(), options, flame_text);
	return std::string(S.String(), std::size_t(S.Length()));
}

bool EndsWith(std::string_view text, std::string_view tail)
{
	return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzedDataProvider input(data, size);
	const unsigned seed = input.ConsumeIntegral<unsigned>();
	const int style = input.ConsumeIntegral<int>();
	const int options = input.ConsumeIntegral<int>();
	vPHD = input.ConsumeIntegralInRange<int>(0, 6);
	const bool reply = input.ConsumeBool();
	// Names are C strings: whatever follows a NUL is not part of them.
	const std::string target = input.ConsumeRandomLengthString().c_str();
	const std::string from = input.ConsumeRandomLengthString().c_str();
	const std::string text = input.ConsumeRemainingBytesAsString();
	const char* flame_text = reply ? text.c_str() : nullptr;

	const std::string flame = Compose(seed, style, target, from, options, flame_text);
	if (Compose(seed, style, target, from, options, flame_text) != flame)
		Fail("the same seed gave another flame", flame);
	if (flame.find('\0') != std::string::npos)
		Fail("a NUL byte inside the flame", flame);
	if ((options & kOptionPutz) && flame.find(kPutzTrailer) == std::string::npos)
		Fail("no putz trailer", flame);
	if (options & kOptionDisbelief) {
		std::string footnote = kDisbeliefFootnote;
		if (options & kOptionCapitals) {
			for (char& c : footnote)
				c = char(std::toupper(static_cast<unsigned char>(c)));
		}
		if (!EndsWith(flame, footnote))
			Fail("the flame does not end with the footnote", flame);
	}
	// Each phrase expands to at most its own length plus a name (with six titles)
	// per placeholder; a quote block to at most three bytes per byte quoted.
	const std::size_t names = std::max(target.size() + 6 * 4, from.size()) + 64;
	const std::size_t phrases = kMostPhrases * (kLongestPhrase + kMostPlaceholders * names);
	const std::size_t quoted = reply ? 3 * std::strlen(flame_text) + 8 * 32 : 0;
	if (flame.size() > 2000 + phrases + quoted + 128)
		Fail("the flame is longer than its pieces allow", flame);
	return 0;
}
