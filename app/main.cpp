// Vexomat: make the application, seed the random source, run until it quits.
#include <cstdlib>
#include <ctime>

#include <Resources.h>

#include "MyApplication.h"
#include "OptionState.h"

namespace {

// The launch flags come from the executable's own 'APPF' resource.
bool LaunchFlagsFromResources(uint32* flags)
{
	std::size_t size = 0;
	const void* data = find_resource(FourCC("APPF"), 1, &size);
	if (data == nullptr || size != sizeof(uint32))
		return false;
	const auto* bytes = static_cast<const unsigned char*>(data);
	*flags = uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16
		| uint32(bytes[3]) << 24;
	return true;
}

}	// namespace

int main()
{
	BApplication::SetLaunchFlagsLookup(LaunchFlagsFromResources);
	MyApplication* app = new MyApplication();
	my_app = app;
	std::srand(unsigned(std::time(nullptr)));
	app->Run();
	delete app;
	return 0;
}
