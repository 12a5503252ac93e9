#include <gtest/gtest.h>
#include "PluginProcessor.h"

TEST (ParameterLayout, Smoke)
{
    juce::ScopedJuceInitialiser_GUI init;
    ReverbAudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 14);
}
