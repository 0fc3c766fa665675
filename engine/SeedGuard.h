// The program's flames come from the C library's rand, seeded once by the program
// (RandomSource.h's LibcRand): the same seed must always give the same flames.
// Libraries the program loads later may seed rand again on their own: GMime, in
// the mail service, seeds it with the time as it starts, which would change the
// flames of a seed already given, even those being composed on another thread.
// This executable's srand (SeedGuard.cpp, exported so that such libraries reach it)
// ignores the calls made on the thread of a live SeedGuard; every other call goes
// on to the C library's.
#pragma once

// Made by whatever loads such a library, around the loading; one at a time.
class SeedGuard {
public:
	SeedGuard();
	~SeedGuard();
	SeedGuard(const SeedGuard&) = delete;
	SeedGuard& operator=(const SeedGuard&) = delete;

	// Whether a live guard holds the calling thread.
	static bool Guards();
};
