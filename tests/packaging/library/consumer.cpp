// A C++ program on the installed flame library; the same as consumer.c, written
// as a C++ caller would.
//   consumer-cxx SEED STYLE TITLES MODIFIERS FROM TARGET COUNT [REPLY-FILE]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <vexomat/flame.h>

namespace {

// What the library allocates goes back through the library's own functions, so both deleters call
// those instead of delete.
struct SourceFree {
	void operator()(vexomat_flame_random* source) const { vexomat_flame_random_free(source); }
};
struct FlameFree {
	void operator()(char* flame) const { vexomat_flame_free(flame); }
};

}	// namespace

int main(int argc, char** argv)
{
	if (argc < 8 || argc > 9) {
		std::cerr << "usage: " << argv[0]
				  << " SEED STYLE TITLES MODIFIERS FROM TARGET COUNT [REPLY-FILE]\n";
		return 2;
	}
	// Whether there is a value, not whether it is empty, chooses a reply below: an empty file is
	// still replied to.
	std::optional<std::string> text;
	if (argc == 9) {
		std::ifstream file(argv[8], std::ios::binary);
		if (!file)
			return 2;
		text.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}
	const auto name = [](const char* argument) -> const char* {
		// The first character decides, so a name starting with '@' cannot be passed. Other names
		// point into argv, which lasts as long as main.
		return argument[0] == '@' ? nullptr : argument;
	};

	vexomat_flame_options options;
	// Comes first, so that the arguments overwrite the defaults and not the reverse.
	vexomat_flame_options_init(&options);
	options.style = std::stoi(argv[2]);
	options.titles = std::stoi(argv[3]);
	options.modifiers = unsigned(std::stoul(argv[4]));
	options.from = name(argv[5]);
	options.target = name(argv[6]);
	const long count = std::stol(argv[7]);

	const std::unique_ptr<vexomat_flame_random, SourceFree> source(
		vexomat_flame_random_new(std::uint32_t(std::stoul(argv[1]))));
	if (!source)
		return 1;
	for (long n = 0; n < count; n++) {
		char* flame = nullptr;
		std::size_t length = 0;
		const vexomat_flame_status status = text
			? vexomat_flame_compose_reply(source.get(), &options, text->data(), text->size(),
				&flame, &length)
			: vexomat_flame_compose(source.get(), &options, &flame, &length);
		if (status != VEXOMAT_FLAME_OK) {
			std::cerr << vexomat_flame_strerror(status) << '\n';
			return 1;
		}
		// Takes ownership only after success and frees the flame at the end of each round.
		const std::unique_ptr<char, FlameFree> owned(flame);
		if (n > 0)
			std::cout << "\n%\n";
		std::cout.write(flame, std::streamsize(length));
	}
	// Flushed before the state is tested, so that an error on the last write also gives exit code
	// 1.
	std::cout.flush();
	return std::cout ? 0 : 1;
}
