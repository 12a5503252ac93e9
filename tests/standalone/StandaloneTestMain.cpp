#include <gtest/gtest.h>
#include <jack/jack.h>
#include <juce_events/juce_events.h>

namespace
{
void quiet (const char*) {}
}

// The processor needs a message manager. libjack reports every failed
// connection while a server is starting or gone, which the tests wait through.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
