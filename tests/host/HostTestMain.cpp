/*
 * Runs every registered test while JUCE is initialised.
 */
#include "HostFixture.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Declared before JUCE's initialiser, so destroyed after it.
    const host::ScopedLv2Home lv2Home;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
