/*
 * Checks what a host can learn from the processor without running audio: its identity, its buses
 * and its program list. Each test builds its own processor, so no state passes between them. The
 * layout test asks about a layout, then applies it and reads the result back.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

TEST (Processor, Identity)
{
    ReverbAudioProcessor p;
    EXPECT_EQ (p.getName(), "Velmora");
    // The macros are C strings, so their text is compared, not their pointers.
    EXPECT_STREQ (JucePlugin_Name, "Velmora");
    EXPECT_STREQ (JucePlugin_VersionString, "0.6.0");
    EXPECT_STREQ (JucePlugin_Vst3Category, "Fx|Reverb");
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (Processor, BusesAreNamedStereoAndEnabled)
{
    ReverbAudioProcessor p;
    // A wrong count must end the test here, because the lines below dereference bus 0 in both
    // directions.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
}

struct LayoutRow
{
    const char* name;
    Set input;
    Set output;
    bool accepted;
};

TEST (Processor, BusLayouts)
{
    // Mono or stereo into stereo passes; every refused row breaks that on one side only, as mono
    // to mono does by its output.
    const LayoutRow rows[] = {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true },
        { "mono in, mono out", Set::mono(), Set::mono(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "disabled input", Set::disabled(), Set::stereo(), false },
        { "disabled output", Set::stereo(), Set::disabled(), false },
        { "5.1 in", Set::create5point1(), Set::stereo(), false },
        { "quad out", Set::stereo(), Set::quadraphonic(), false },
        { "three discrete in", Set::discreteChannels (3), Set::stereo(), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A fresh processor per row, so an accepted layout cannot become the next row's starting
        // point.
        ReverbAudioProcessor p;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.input);
        layout.outputBuses.add (row.output);

        EXPECT_EQ (p.checkBusesLayoutSupported (layout), row.accepted);

        // A refused layout leaves the previous one in place.
        const auto before = p.getBusesLayout();
        EXPECT_EQ (p.setBusesLayout (layout), row.accepted);
        // Quad out must read back as `before`, mono in with stereo out as the requested layout.
        EXPECT_TRUE (p.getBusesLayout() == (row.accepted ? layout : before));
    }
}

TEST (Processor, OneProgramNamedNone)
{
    ReverbAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Index 3 lies past the single program, so the selection must stay at 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.changeProgramName (0, "Other");
    // Index 0 also shows that the rename had no effect; the others lie outside the list and must
    // still give the name.
    for (int index : { -1, 0, 1, 34, 1000 })
        EXPECT_EQ (p.getProgramName (index), "None") << index;
}
}
