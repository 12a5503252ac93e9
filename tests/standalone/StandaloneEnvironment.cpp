#include "JuceTestMain.h"

#include <jack/jack.h>

namespace
{
void quiet (const char*) {}
}

// libjack reports every failed connection while a server is starting or gone,
// which the tests wait through.
std::unique_ptr<testsupport::TestEnvironment> testsupport::makeTestEnvironment()
{
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);
    return nullptr;
}
