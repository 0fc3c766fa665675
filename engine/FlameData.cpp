#include "FlameData.h"

#include <cstdlib>

FlameData::FlameData(int mode)
	:
	Mode(mode),
	index(0),
	ids{}
{
}

const char* FlameData::Draw(Table table)
{
	return table.rows[std::rand() % table.length];
}

FlameData::Table FlameData::Intros() const
{
	switch (Mode) {
		case kStyleEducated: return {Pro_Intro, Pro_Intro_Length};
		case kStyleK12: return {K12_Intro, K12_Intro_Length};
		default: return {CF_Intro, CF_Intro_Length};
	}
}

FlameData::Table FlameData::Bodies() const
{
	switch (Mode) {
		case kStyleEducated: return {Pro_Args, Pro_Args_Length};
		case kStyleK12: return {K12_Args, K12_Args_Length};
		default: return {CF_Args, CF_Args_Length};
	}
}

FlameData::Table FlameData::Outros() const
{
	switch (Mode) {
		case kStyleEducated: return {Pro_Outro, Pro_Outro_Length};
		case kStyleK12: return {K12_Outro, K12_Outro_Length};
		default: return {CF_Outro, CF_Outro_Length};
	}
}

FlameData::Table FlameData::Ends() const
{
	switch (Mode) {
		case kStyleEducated: return {Pro_End, Pro_End_Length};
		case kStyleK12: return {K12_End, K12_End_Length};
		default: return {CF_End, CF_End_Length};
	}
}

const char* FlameData::GetIntro()
{
	return Draw(Intros());
}

const char* FlameData::GetBody()
{
	const Table table = Bodies();
	const int row = std::rand() % table.length;
	for (int n = 0; n < index; n++) {
		if (ids[n] == row)
			return nullptr;
	}
	// A table never has more rows than the list has room for, so once every row
	// was handed out the loop above finds each further draw: nothing is written
	// past the end.
	ids[index++] = row;
	return table.rows[row];
}

const char* FlameData::GetOutro()
{
	return Draw(Outros());
}

const char* FlameData::GetEnd()
{
	return Draw(Ends());
}
