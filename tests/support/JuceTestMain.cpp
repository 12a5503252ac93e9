#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The main of the test programs that use the framework in-process: the
// parameter state, the preset list, components and fonts need a message
// manager and the GUI side of the framework (under Xvfb on machines without a
// display). One initialiser for the whole run keeps the tests independent of
// each other's order.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
