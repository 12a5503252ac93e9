#include "HostFixture.h"

#include <cmath>

namespace
{
using host::Format;
using Set = juce::AudioChannelSet;

class HostedPlugin : public host::HostFixture
{
};

struct HostedParameterRow
{
    const char* name;
    const char* label;
    const char* defaultText;
};

// Host index order; labels keep their leading blank.
const HostedParameterRow hostedParameters[] = {
    { "Dry Level", " %", "80" },
    { "Early Reflections Level", " %", "10" },
    { "Early Reflections Send Level", " %", "20" },
    { "Late Reverb Level", " %", "20" },
    { "Stereo Width", " %", "100" },
    { "Damping", " Hz", "16000" },
    { "Room Size", " %", "25" },
    { "Damping", " Hz", "14000" },
    { "Diffusion", " %", "50" },
    { "Predelay", " ms", "8.0" },
    { "Room Size", " %", "25" },
    { "Decay", " s", "0.40" },
    { "Spin", " Hz", "0.4" },
    { "Wander", " %", "30" },
};

TEST_P (HostedPlugin, DescriptionIsWhatTheHostLists)
{
    const auto d = describe (kind());
    EXPECT_EQ (d.name, "Velmora");
    EXPECT_EQ (d.pluginFormatName, host::formatName (kind()));
    EXPECT_EQ (d.manufacturerName, VELMORA_COMPANY_NAME);
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    if (kind() == Format::vst3)
    {
        EXPECT_EQ (d.category, "Fx|Reverb");
        EXPECT_EQ (d.version, "0.5.0");
        EXPECT_EQ (d.fileOrIdentifier, host::builtVst3Bundle().getFullPathName());
    }
    else
    {
        EXPECT_EQ (d.fileOrIdentifier, JucePlugin_LV2URI);
    }

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Velmora");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getLatencySamples(), 0);
}

TEST_P (HostedPlugin, FourteenParametersWithNamesLabelsAndDefaultTexts)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();

    // Both wrappers add the host's bypass switch to our fourteen.
    ASSERT_EQ (params.size(), velmoraParameterCount + 1);
    ASSERT_NE (instance->getBypassParameter(), nullptr);

    if (kind() == Format::vst3)
    {
        // Index order, unit labels and value texts come through unchanged; bypass comes last.
        EXPECT_EQ (instance->getBypassParameter(), params[velmoraParameterCount]);
        for (int i = 0; i < velmoraParameterCount; ++i)
        {
            const auto& row = hostedParameters[i];
            SCOPED_TRACE (juce::String (i) + " " + row.name);
            auto* p = params[i];
            EXPECT_EQ (p->getName (100), row.name);
            EXPECT_EQ (p->getLabel(), row.label);
            EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), row.defaultText);
            EXPECT_TRUE (p->isAutomatable());
        }
        return;
    }

    // The LV2 host lists bypass first and the rest by URI, formats values itself and
    // shows no unit labels: only the names (with their two repeats) are compared.
    EXPECT_EQ (instance->getBypassParameter(), params[0]);
    juce::StringArray expected, seen;
    for (const auto& row : hostedParameters)
        expected.add (row.name);
    for (int i = 1; i < params.size(); ++i)
        seen.add (params[i]->getName (100));
    expected.sort (false);
    seen.sort (false);
    EXPECT_EQ (seen, expected);
}

struct HostLayoutRow
{
    const char* name;
    Set input;
    Set output;
    bool accepted;
};

TEST_P (HostedPlugin, NegotiatesLayouts)
{
    // LV2 ports are fixed at two in, two out, so the mono input exists only in VST3.
    const bool vst3 = kind() == Format::vst3;
    const HostLayoutRow rows[] = {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), vst3 },
        { "mono in, mono out", Set::mono(), Set::mono(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "5.1 in, stereo out", Set::create5point1(), Set::stereo(), false },
    };

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.input);
        layout.outputBuses.add (row.output);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), row.accepted);
    }
}

// An impulse into the hosted instance: finite output, the input comes out.
TEST_P (HostedPlugin, ProcessesAudio)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    auto instance = load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double energyLeft = 0.0;
    double energyRight = 0.0;
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        if (block == 1)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);
        instance->processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const float l = buffer.getSample (0, i);
            const float r = buffer.getSample (1, i);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "block " << block << " sample " << i;
            energyLeft += (double) l * l;
            energyRight += (double) r * r;
        }
    }
    EXPECT_GT (energyLeft, 0.1);
    EXPECT_GT (energyRight, 0.1);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, host::velmoraFormats(), host::FormatParamName());
}
