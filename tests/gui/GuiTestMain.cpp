#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Components, fonts and the default look-and-feel need the GUI side of the
// framework; one initialiser for the whole run (under Xvfb on machines
// without a display).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
