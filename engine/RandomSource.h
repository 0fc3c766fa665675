// The two random sources the engine composes with. Every draw of a flame is one call
// of source(), which gives a value from 0 to 2^31 - 1.
//
// LibcRand is the C library's rand(): the program's one random source, seeded once
// with srand() by whoever runs the program; a library the program loads later
// cannot seed it again (SeedGuard.h). SeededRand is a source of its own that
// draws exactly what rand() draws after srand() with the same seed (the C library's
// additive feedback generator of degree 31), so a flame composed on it has the same
// bytes as one composed on rand(), while threads that each hold one compose at once.
// Neither locks anything: a SeededRand serves one thread at a time.
#pragma once

#include <cstdint>
#include <cstdlib>

struct LibcRand {
	int operator()() const { return std::rand(); }
};

class SeededRand {
public:
	explicit SeededRand(std::uint32_t seed) { Seed(seed); }

	// Starts over as srand(seed) starts rand() over.
	void Seed(std::uint32_t seed)
	{
		// As the C library: a seed of 0 counts as 1, the table is filled with
		// 16807^i * seed mod (2^31 - 1) (Schrage's method, so nothing overflows),
		// and the first 310 values are thrown away.
		if (seed == 0)
			seed = 1;
		std::int32_t word = std::int32_t(seed);
		fTable[0] = word;
		for (int i = 1; i < kDegree; i++) {
			const std::int64_t hi = word / 127773;
			const std::int64_t lo = word % 127773;
			word = std::int32_t(16807 * lo - 2836 * hi);
			if (word < 0)
				word += 2147483647;
			fTable[i] = word;
		}
		fFront = kSeparation;
		fRear = 0;
		for (int n = 0; n < kDegree * 10; n++)
			(*this)();
	}

	int operator()()
	{
		const std::uint32_t value = std::uint32_t(fTable[fFront]) + std::uint32_t(fTable[fRear]);
		fTable[fFront] = std::int32_t(value);
		if (++fFront == kDegree)
			fFront = 0;
		if (++fRear == kDegree)
			fRear = 0;
		return int(value >> 1);
	}

private:
	static constexpr int kDegree = 31;
	static constexpr int kSeparation = 3;

	std::int32_t fTable[kDegree];
	int fFront;
	int fRear;
};
