// A random source that gives the values a test lays down, one per rand() call.
// The test program that links ScriptedRand.cpp replaces the C library's rand for
// the engine, so a test can state every draw of a composition and see that each is
// taken in its place. Outside a script, rand() and srand() behave as a plain seeded
// generator.
#pragma once

#include <initializer_list>
#include <vector>

class ScriptedRand {
public:
	ScriptedRand(std::initializer_list<int> values);
	explicit ScriptedRand(std::vector<int> values);
	~ScriptedRand();

	// Number of values handed out so far.
	int Used() const;
	// True when rand() was called after the script ran out.
	bool Overrun() const;
};
