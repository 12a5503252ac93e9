#include <gtest/gtest.h>

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Ten minutes of hard input per case through the processor at the settings
// most likely to run away (the longest preset, every parameter at either end,
// random automation of all of them), then silence: the output stays finite and
// below +24 dBFS throughout, and within the tail the plug-in then reports it
// falls 90 dB below its peak. Long: labelled slow.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int windowSamples = 480; // 10 ms, one block each
constexpr double soakSeconds = 600.0;
constexpr float ceiling = 15.848932f; // +24 dBFS

enum class Setting
{
    longReverb,
    allMinimum,
    allMaximum,
    randomAutomation
};

enum class Signal
{
    noise,
    square,
    dc
};

struct SoakCase
{
    const char* name;
    Setting setting;
    Signal signal;
};

void PrintTo (const SoakCase& c, std::ostream* os) { *os << c.name; }

// Full scale, the channels different, so width and cross paths carry signal.
class Source
{
public:
    explicit Source (Signal s)
        : signal (s) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++n)
        {
            float l = 1.0f, r = -1.0f;
            if (signal == Signal::noise)
            {
                l = uniform (random);
                r = uniform (random);
            }
            else if (signal == Signal::square)
            {
                // 110 Hz and 1 kHz at 48 kHz.
                l = (n / 218) % 2 == 0 ? 1.0f : -1.0f;
                r = (n / 24) % 2 == 0 ? 1.0f : -1.0f;
            }
            buffer.setSample (0, i, l);
            buffer.setSample (1, i, r);
        }
    }

private:
    Signal signal;
    std::mt19937 random { 7 };
    std::uniform_real_distribution<float> uniform { -1.0f, 1.0f };
    long long n = 0;
};

// Every parameter at one end of its range; the three output levels always at
// full, since at their minimum there is nothing to hear.
void setAll (ReverbAudioProcessor& processor, float normalised)
{
    for (auto* id : ParameterIds::all)
    {
        const bool level = juce::String (id) == ParameterIds::dryLevel || juce::String (id) == ParameterIds::earlyLevel
                           || juce::String (id) == ParameterIds::lateLevel;
        processor.getParameterState().getParameter (id)->setValueNotifyingHost (level ? 1.0f : normalised);
    }
}

// Automation drawn evenly over each range; the ends have cases of their own.
float automationValue (std::mt19937& random)
{
    return std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
}

// Per 10 ms window: the peak sample, the RMS over both channels, finiteness.
struct Window
{
    float peak = 0.0f;
    double rms = 0.0;
    bool finite = true;

    explicit Window (const juce::AudioBuffer<float>& buffer)
    {
        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float v = buffer.getSample (ch, i);
                finite = finite && std::isfinite (v);
                peak = std::max (peak, std::abs (v));
                sum += (double) v * v;
            }
        rms = std::sqrt (sum / (2.0 * buffer.getNumSamples()));
    }
};

class Soak : public ::testing::TestWithParam<SoakCase>
{
};

TEST_P (Soak, StaysFiniteBoundedAndDiesAwayWithinTheReportedTail)
{
    const auto& row = GetParam();
    ReverbAudioProcessor processor;
    processor.prepareToPlay (sampleRate, windowSamples);

    auto& presets = processor.getPresetManager();
    if (row.setting == Setting::longReverb)
    {
        for (int i = 0; i < presets.getNumPresets(); ++i)
            if (presets.getPresetName (i) == "Long Reverb (30s)")
                presets.loadPreset (i);
        ASSERT_EQ (presets.getPresetName (presets.getSelectedPreset()), "Long Reverb (30s)");
    }
    else if (row.setting != Setting::randomAutomation)
    {
        setAll (processor, row.setting == Setting::allMaximum ? 1.0f : 0.0f);
    }

    juce::AudioBuffer<float> buffer (2, windowSamples);
    juce::MidiBuffer midi;
    Source source (row.signal);
    std::mt19937 random (11);
    float peak = 0.0f;
    double peakRms = 0.0;

    const auto soakWindows = (long long) (soakSeconds * sampleRate / windowSamples);
    for (long long w = 0; w < soakWindows; ++w)
    {
        if (row.setting == Setting::randomAutomation)
            for (auto* id : ParameterIds::all)
                processor.getParameterState().getParameter (id)->setValueNotifyingHost (automationValue (random));

        source.fill (buffer);
        processor.processBlock (buffer, midi);
        const Window window (buffer);
        ASSERT_TRUE (window.finite) << "window " << w;
        peak = std::max (peak, window.peak);
        peakRms = std::max (peakRms, window.rms);
    }

    // The input stops. Rendered to one second past the tail the plug-in now
    // reports; every window from the end of that tail on is 90 dB below the
    // loudest window.
    const double tailSeconds = processor.getTailLengthSeconds();
    const auto tailWindows = (long long) std::ceil (tailSeconds * sampleRate / windowSamples);
    std::vector<double> after;
    for (long long w = 0; w < tailWindows + 100; ++w)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        const Window window (buffer);
        ASSERT_TRUE (window.finite) << "tail window " << w;
        peak = std::max (peak, window.peak);
        peakRms = std::max (peakRms, window.rms);
        after.push_back (window.rms);
    }

    const double threshold = peakRms * std::pow (10.0, -90.0 / 20.0);
    long long lastAbove = -1;
    for (long long w = 0; w < (long long) after.size(); ++w)
        if (after[(size_t) w] > threshold)
            lastAbove = w;
    const double measuredSeconds = (double) (lastAbove + 1) * windowSamples / sampleRate;

    std::printf ("%s: peak %.1f dBFS, reported tail %.2f s, 90 dB down after %.2f s\n",
                 row.name,
                 juce::Decibels::gainToDecibels (peak, -200.0f),
                 tailSeconds,
                 measuredSeconds);
    EXPECT_LT (peak, ceiling) << juce::Decibels::gainToDecibels (peak) << " dBFS";
    EXPECT_LE (measuredSeconds, tailSeconds) << "still within 90 dB of its peak after the reported tail";
}

const SoakCase soakCases[] = {
    { "LongReverbNoise", Setting::longReverb, Signal::noise },
    { "LongReverbSquare", Setting::longReverb, Signal::square },
    { "LongReverbDc", Setting::longReverb, Signal::dc },
    { "AllMinimumNoise", Setting::allMinimum, Signal::noise },
    { "AllMinimumSquare", Setting::allMinimum, Signal::square },
    { "AllMinimumDc", Setting::allMinimum, Signal::dc },
    { "AllMaximumNoise", Setting::allMaximum, Signal::noise },
    { "AllMaximumSquare", Setting::allMaximum, Signal::square },
    { "AllMaximumDc", Setting::allMaximum, Signal::dc },
    { "RandomAutomationNoise", Setting::randomAutomation, Signal::noise },
    { "RandomAutomationSquare", Setting::randomAutomation, Signal::square },
    { "RandomAutomationDc", Setting::randomAutomation, Signal::dc },
};

INSTANTIATE_TEST_SUITE_P (Cases, Soak, ::testing::ValuesIn (soakCases), [] (const auto& info)
                          { return std::string (info.param.name); });
}
