#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The parameter state object and the preset list need a message manager; one
// initialiser for the whole run keeps the tests independent of each other's order.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
