#include "HostFixture.h"
#include "JuceTestMain.h"

// The hosting tests' LV2 home, around the whole run.
std::unique_ptr<testsupport::TestEnvironment> testsupport::makeTestEnvironment()
{
    struct Lv2Home : TestEnvironment
    {
        const host::ScopedLv2Home home;
    };
    return std::make_unique<Lv2Home>();
}
