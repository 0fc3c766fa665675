// The engine on the C library's rand(), against the flames recorded for the golden
// table: every byte of every flame must stay as it was. Run with
// VEXOMAT_WRITE_GOLDEN=FILE to write the records of the code as it is instead.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Composition.h"
#include "Expansion.h"
#include "GoldenCases.h"

namespace {

std::string EngineFlames(const golden::Case& c)
{
	std::srand(c.seed);
	vPHD = c.titles;
	const char* const text = c.reply < 0 ? nullptr : golden::Replies()[std::size_t(c.reply)].c_str();
	std::string flames;
	for (int n = 0; n < c.count; n++) {
		BString S;
		ComposeFlame(S, c.style, c.target.c_str(), c.from.c_str(), c.options, text);
		if (n > 0)
			flames += "\n%\n";
		flames.append(S.String(), S.Size());
	}
	vPHD = 0;
	return flames;
}

}	// namespace

TEST(GoldenFlames, EngineOnRandGivesTheRecordedBytes)
{
	if (const char* path = std::getenv("VEXOMAT_WRITE_GOLDEN")) {
		std::ofstream out(path);
		for (int n = 0; n < golden::kCases; n++) {
			const std::string flames = EngineFlames(golden::CaseAt(n));
			char line[64];
			std::snprintf(line, sizeof line, "%016llx %zu\n",
				static_cast<unsigned long long>(golden::Hash(flames)), flames.size());
			out << line;
		}
		GTEST_SKIP() << "wrote " << path;
	}
	golden::ExpectTheRecordedFlames(VEXOMAT_GOLDEN_FLAMES, EngineFlames);
}
