/*
 * Replaces rand() and srand() for the whole program: while a ScriptedRand lives, rand() reads its
 * values through the globals below, otherwise it steps a linear congruential generator. As the
 * globals are shared, only one script may live at a time.
 */
#include "ScriptedRand.h"

#include <cstdlib>

namespace {

std::vector<int>* gScript = nullptr;
std::size_t gNext = 0;
bool gOverrun = false;
unsigned long gState = 1;

}	// namespace

ScriptedRand::ScriptedRand(std::initializer_list<int> values)
	: ScriptedRand(std::vector<int>(values))
{
}

ScriptedRand::ScriptedRand(std::vector<int> values)
{
	gScript = new std::vector<int>(std::move(values));
	gNext = 0;
	gOverrun = false;
}

ScriptedRand::~ScriptedRand()
{
	delete gScript;
	gScript = nullptr;
}

int ScriptedRand::Used() const
{
	return int(gNext);
}

bool ScriptedRand::Overrun() const
{
	return gOverrun;
}

extern "C" int rand(void) noexcept
{
	if (gScript != nullptr) {
		if (gNext < gScript->size())
			return (*gScript)[gNext++];
		gOverrun = true;
		// Calls past the end count too, so Used() can exceed the script's length.
		gNext++;
		return 0;
	}
	gState = gState * 1103515245 + 12345;
	return int((gState / 65536) % 32768);
}

extern "C" void srand(unsigned seed) noexcept
{
	gState = seed;
}
