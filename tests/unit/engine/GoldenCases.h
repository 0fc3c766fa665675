// A fixed table of flame requests, each with the bytes that the C library's rand()
// seeded with its seed makes of it, as recorded in golden-flames.txt. The table is
// derived from the case number alone, so every test program that reads the file
// (the engine on rand(), the library on its own random source) asks for the same
// flames. The recording was made before the engine was reworked for speed; any
// change of a single byte in any of these flames fails the tests that use it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace golden {

struct Case {
	std::uint32_t seed;
	int style;
	std::string from;
	std::string target;
	int titles;
	int options;
	int reply;	// index into Replies(), or -1 for a plain flame
	int count;	// flames composed one after another from the one seeding
};

// A literal with the NUL bytes inside it, all of it.
template <std::size_t N> std::string WithNul(const char (&text)[N])
{
	return std::string(text, N - 1);
}

// Texts to answer: the edge cases of quoting, and a few long ones.
inline const std::vector<std::string>& Replies()
{
	static const std::vector<std::string> texts = [] {
		std::vector<std::string> t = {
			"",
			"\n\n\n",
			"0123456789",
			"0123456789A",
			"Eighteen chars!!!!\n",
			"First paragraph\n\nSecond paragraph",
			"line one\r\n\r\nline two is here\r\nand a third line\r\n",
			WithNul("caf\xe9 au lait is not coffee\0hidden text after the NUL byte\n\nmore"),
			"Hello %T and %I and %F, quoted as they are\n\nsecond paragraph %",
			"\xc3\x9c" "ber alles: UTF-8 text, \xe2\x80\x9cquoted\xe2\x80\x9d, "
				"and a line break\nin the middle of it\n\n\n\nafter blank lines",
		};
		std::string many;
		for (int n = 0; n < 300; n++)
			many += "paragraph number " + std::to_string(n) + "\n\n";
		t.push_back(many);
		t.push_back(std::string(5000, 'x'));
		std::string lines;
		for (int n = 0; n < 120; n++)
			lines += "this is line " + std::to_string(n) + " of a long paragraph\n";
		t.push_back(lines);
		std::string mixed;
		for (int n = 0; n < 40; n++)
			mixed += std::string(std::size_t(n * 37 % 90), char('a' + n % 26)) + (n % 3 ? "\n" : "\n\n");
		t.push_back(mixed);
		return t;
	}();
	return texts;
}

// Case n of the table. A small generator of its own picks the fields, so the
// table does not depend on rand().
inline Case CaseAt(int n)
{
	std::uint64_t state = 0x9e3779b97f4a7c15ull * std::uint64_t(n + 1);
	const auto next = [&state](std::uint32_t modulus) {
		state ^= state >> 12;
		state ^= state << 25;
		state ^= state >> 27;
		return std::uint32_t((state * 0x2545f4914f6cdd1dull) >> 33) % modulus;
	};
	static const char* const froms[] = {"Yours truly", "Yours Truly", "Me", "\xc3\x9cnic\xc3\xb6" "de Sender",
		"%T%F%I", "f"};
	static const char* const targets[] = {"Mr. Bozo", "You", "%I the great", "a", "Dr. No"};
	static const int styles[] = {0, 1, 2, 3, -1, 9, 0, 1, 2};

	Case c;
	c.seed = n < 64 ? std::uint32_t(n) : next(0xffffffffu) + (next(2) ? 0x80000000u : 0u);
	c.style = styles[next(9)];
	c.from = froms[next(6)];
	c.target = targets[next(5)];
	if (next(40) == 0)
		c.target = std::string(2100, 't');
	if (next(40) == 0)
		c.from = std::string(1500, 'f');
	c.titles = int(next(7));
	c.options = int(next(8)) | (next(10) == 0 ? 8 : 0);
	c.reply = next(3) == 0 ? -1 : int(next(std::uint32_t(Replies().size())));
	c.count = 1 + int(next(3));
	return c;
}

inline constexpr int kCases = 3000;

inline std::string Describe(const Case& c)
{
	std::ostringstream out;
	out << "seed " << c.seed << " style " << c.style << " from '" << c.from.substr(0, 20)
		<< "' target '" << c.target.substr(0, 20) << "' titles " << c.titles << " options "
		<< c.options << " reply " << c.reply << " count " << c.count;
	return out.str();
}

// 64-bit FNV-1a of the flames.
inline std::uint64_t Hash(const std::string& bytes)
{
	std::uint64_t hash = 0xcbf29ce484222325ull;
	for (const unsigned char c : bytes) {
		hash ^= c;
		hash *= 0x100000001b3ull;
	}
	return hash;
}

struct Record {
	std::uint64_t hash = 0;
	std::size_t length = 0;
};

// The recorded flames: one line per case, "hash length", in case order.
inline std::vector<Record> ReadRecords(const char* path)
{
	std::vector<Record> records;
	std::ifstream in(path);
	std::string line;
	while (std::getline(in, line)) {
		Record r;
		unsigned long long hash = 0;
		std::size_t length = 0;
		if (std::sscanf(line.c_str(), "%llx %zu", &hash, &length) == 2) {
			r.hash = hash;
			r.length = length;
			records.push_back(r);
		}
	}
	return records;
}

// Expects every case's flames, as flames(case) makes them, to be the recorded ones;
// gives up after ten cases that are not.
template <typename Flames> void ExpectTheRecordedFlames(const char* path, Flames flames)
{
	const std::vector<Record> records = ReadRecords(path);
	ASSERT_EQ(records.size(), std::size_t(kCases));
	int failures = 0;
	for (int n = 0; n < kCases && failures < 10; n++) {
		const Case c = CaseAt(n);
		const std::string made = flames(c);
		const bool same = Hash(made) == records[std::size_t(n)].hash
			&& made.size() == records[std::size_t(n)].length;
		EXPECT_TRUE(same) << "case " << n << ": " << Describe(c);
		failures += same ? 0 : 1;
	}
}

}	// namespace golden
