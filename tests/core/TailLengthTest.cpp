#include <gtest/gtest.h>

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

namespace
{
// Blocks after the input stops until both reverberators rest, through the
// processor (flush-to-zero on, as in every host); -1 if not within `limit`.
int64_t framesToRest (ReverbAudioProcessor& processor, double rate, int64_t limit)
{
    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    uint32_t seed = 12345u;
    // A second of noise at -6 dBFS.
    for (int64_t done = 0; done < (int64_t) rate; done += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                buffer.setSample (ch, i, (float) (seed >> 8) / 16777216.0f - 0.5f);
            }
        processor.processBlock (buffer, midi);
    }
    const auto& engine = processor.getEngine();
    for (int64_t done = 0; done < limit; done += block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        if (engine.early.resting && engine.late.resting)
            return done + block;
    }
    return -1;
}

// One row per factory preset, in list order: the reported tails within which
// it must rest. The longest preset's slowest modes (held up by the low boost)
// fall 0.55 dB a second; from where a second of loud noise leaves them, the
// floor lies just past four of its tails.
struct RestRow
{
    const char* preset;
    double tails;
};

const RestRow restRows[] = {
    { "Default (Medium Room)", 4.0 },
    { "Small Room", 4.0 },
    { "Small Room (Bright)", 4.0 },
    { "Small Room (Dark)", 4.0 },
    { "Small Room (Drum)", 4.0 },
    { "Small Room (Vocal)", 4.0 },
    { "Small Room (Tiled)", 4.0 },
    { "Small Room (Wooden)", 4.0 },
    { "Medium Room", 4.0 },
    { "Medium Room (Bright)", 4.0 },
    { "Medium Room (Dark)", 4.0 },
    { "Medium Room (Drum)", 4.0 },
    { "Medium Room (Vocal)", 4.0 },
    { "Medium Room (Tiled)", 4.0 },
    { "Medium Room (Wooden)", 4.0 },
    { "Large Room", 4.0 },
    { "Large Room (Bright)", 4.0 },
    { "Large Room (Dark)", 4.0 },
    { "Large Room (Drum)", 4.0 },
    { "Large Room (Vocal)", 4.0 },
    { "Large Room (Tiled)", 4.0 },
    { "Large Room (Wooden)", 4.0 },
    { "Very Large Room", 4.0 },
    { "Very Large Room (Bright)", 4.0 },
    { "Very Large Room (Dark)", 4.0 },
    { "Very Large Room (Drum)", 4.0 },
    { "Very Large Room (Vocal)", 4.0 },
    { "Very Large Room (Tiled)", 4.0 },
    { "Very Large Room (Wooden)", 4.0 },
    { "Shimmer", 4.0 },
    { "Live", 4.0 },
    { "Echo Chamber", 4.0 },
    { "Tunnel", 4.0 },
    { "Long Reverb (12s)", 4.0 },
    { "Long Reverb (30s)", 4.25 },
};

class TailLengthRest : public ::testing::TestWithParam<int>
{
};
} // namespace

// Rests within its row's number of reported tails after a second of noise at
// -6 dBFS, at 44.1, 48 and 96 kHz.
TEST_P (TailLengthRest, RestsWithinItsRowOfReportedTails)
{
    const RestRow& row = restRows[GetParam()];
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        ReverbAudioProcessor processor;
        processor.getPresetManager().loadPreset (GetParam());
        ASSERT_EQ (processor.getPresetManager().getPresetName (GetParam()), juce::String (row.preset));
        processor.prepareToPlay (rate, 512);
        const double tail = processor.getTailLengthSeconds();
        const int64_t frames = framesToRest (processor, rate, (int64_t) (row.tails * tail * rate));
        EXPECT_GE (frames, 0) << row.preset << " at " << rate << " Hz: no rest within " << row.tails * tail << " s";
        RecordProperty (std::to_string ((int) rate) + "Hz_tails", std::to_string ((double) frames / rate / tail));
    }
}

INSTANTIATE_TEST_SUITE_P (EveryFactoryPreset, TailLengthRest, ::testing::Range (0, (int) std::size (restRows)));
