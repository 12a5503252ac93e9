#include "JuceTestMain.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The default, for programs that define none: weak, so a program's own wins.
__attribute__ ((weak)) std::unique_ptr<testsupport::TestEnvironment> testsupport::makeTestEnvironment()
{
    return nullptr;
}

// The main of the test programs that use the framework in-process: the
// parameter state, the preset list, components and fonts need a message
// manager and the GUI side of the framework (under Xvfb on machines without a
// display). One initialiser for the whole run keeps the tests independent of
// each other's order; the program's environment outlives it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const auto environment = testsupport::makeTestEnvironment();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
