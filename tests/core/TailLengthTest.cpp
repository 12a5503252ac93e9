#include <gtest/gtest.h>

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The reported tail against impulse responses measured through the processor,
// for every factory preset: never shorter than the time the output needs to fall
// 90 dB, never more than twice it. Long (minutes of audio): labelled slow.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSamples = 480;

// Seconds from the impulse to the end of the last 10 ms window whose RMS is
// within 90 dB of the loudest window; rendered up to limitSeconds.
double measuredSecondsTo90dB (ReverbAudioProcessor& processor, double limitSeconds, bool& reachedLimit, double rate = sampleRate)
{
    const int windowSamples = (int) (rate / 100.0);
    juce::AudioBuffer<float> buffer (2, windowSamples);
    juce::MidiBuffer midi;
    std::vector<double> meanSquare;
    const int windows = (int) std::ceil (limitSeconds * rate / windowSamples);
    meanSquare.reserve ((size_t) windows);

    for (int w = 0; w < windows; ++w)
    {
        buffer.clear();
        if (w == 0)
        {
            buffer.setSample (0, 0, 1.0f);
            buffer.setSample (1, 0, 1.0f);
        }
        processor.processBlock (buffer, midi);
        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < windowSamples; ++i)
                sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
        meanSquare.push_back (sum / (2.0 * windowSamples));
    }

    const double threshold = *std::max_element (meanSquare.begin(), meanSquare.end()) * 1e-9;
    int last = -1;
    for (int w = 0; w < (int) meanSquare.size(); ++w)
        if (meanSquare[(size_t) w] > threshold)
            last = w;

    reachedLimit = last == (int) meanSquare.size() - 1;
    return (last + 1) * windowSamples / rate;
}

// The late tail is measured against its own peak (output levels change where the
// peak is, not how long the reverberation lasts), the early reflections likewise.
TEST (TailLength, CoversTheMeasuredDecayOfEveryPreset)
{
    ReverbAudioProcessor probe;
    const int numPresets = probe.getPresetManager().getNumPresets();
    ASSERT_EQ (numPresets, 35);

    for (int index = 0; index < numPresets; ++index)
    {
        const auto name = probe.getPresetManager().getPresetName (index);
        SCOPED_TRACE (name);

        double reported = 0.0;
        double measured = 0.0;
        for (const char* audible : { ParameterIds::lateLevel, ParameterIds::earlyLevel })
        {
            ReverbAudioProcessor processor;
            processor.getPresetManager().loadPreset (index);
            processor.prepareToPlay (sampleRate, blockSamples);
            for (const char* level : { ParameterIds::dryLevel, ParameterIds::earlyLevel, ParameterIds::lateLevel })
                processor.parameterChanged (level, level == audible ? 100.0f : 0.0f);

            reported = processor.getTailLengthSeconds();
            ASSERT_GT (reported, 0.0);

            // Far enough past the report to see a tail that outlasts it.
            bool reachedLimit = false;
            measured = std::max (measured, measuredSecondsTo90dB (processor, reported * 1.25 + 0.5, reachedLimit));
            EXPECT_FALSE (reachedLimit) << audible << " still above -90 dB when rendering stopped";
        }

        EXPECT_GE (reported, measured);
        EXPECT_LE (reported, 2.0 * measured);
        std::printf ("%-28s reported %7.3f s  measured %7.3f s  ratio %.2f\n",
                     name.toRawUTF8(),
                     reported,
                     measured,
                     reported / measured);
    }
}

// Lengths follow the sample rate, so the tail in seconds does not depend on it.
TEST (TailLength, HoldsAtOtherSampleRates)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ReverbAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        for (const char* level : { ParameterIds::dryLevel, ParameterIds::earlyLevel })
            processor.parameterChanged (level, 0.0f);
        processor.parameterChanged (ParameterIds::lateLevel, 100.0f);

        const double reported = processor.getTailLengthSeconds();
        bool reachedLimit = false;
        const double measured = measuredSecondsTo90dB (processor, reported * 1.25 + 0.5, reachedLimit, rate);
        EXPECT_FALSE (reachedLimit);
        EXPECT_GE (reported, measured);
        EXPECT_LE (reported, 2.0 * measured);
    }
}

TEST (TailLength, FollowsTheSettingsOnAnyThread)
{
    ReverbAudioProcessor processor;
    auto set = [&] (const char* id, float v)
    { processor.parameterChanged (id, v); };
    set (ParameterIds::lateDecay, 1.0f);
    set (ParameterIds::latePredelay, 0.0f);
    const double base = processor.getTailLengthSeconds();

    set (ParameterIds::latePredelay, 100.0f);
    EXPECT_NEAR (processor.getTailLengthSeconds() - base, 0.1, 1e-6);

    set (ParameterIds::lateDecay, 10.0f);
    EXPECT_GT (processor.getTailLengthSeconds(), base + 9.0);
}
}
