#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // LV2 hosting also scans ~/.lv2; an installed Velmora there would shadow the
    // bundle under test, so the run gets an empty home of its own.
    const auto home = juce::File::createTempFile ("velmora-host-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
