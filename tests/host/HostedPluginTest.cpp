#include "HostFixture.h"
#include "ParameterIds.h"

#include <cmath>
#include <vector>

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
        EXPECT_EQ (d.version, "0.6.0");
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

            // Host automation is bound to the string ID: the parameter number is its
            // hash with the top bit cleared, not the index.
            const auto hash = (juce::uint32) juce::String (ParameterIds::all[i]).hashCode() & 0x7fffffffu;
            EXPECT_EQ (dynamic_cast<juce::HostedAudioProcessorParameter*> (p)->getParameterID(), juce::String (hash));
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

// Impulse response of a hosted instance: left and right, one second.
struct ImpulseResponse
{
    std::vector<float> left, right;

    double energy (double fromSeconds, double toSeconds, double sampleRate) const
    {
        double sum = 0.0;
        for (auto i = (size_t) (fromSeconds * sampleRate); i < std::min (left.size(), (size_t) (toSeconds * sampleRate)); ++i)
            sum += (double) left[i] * left[i] + (double) right[i] * right[i];
        return sum;
    }
};

ImpulseResponse renderImpulse (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, double seconds)
{
    ImpulseResponse ir;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * sampleRate) / blockSize;
    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);
        instance.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            ir.left.push_back (buffer.getSample (0, i));
            ir.right.push_back (buffer.getSample (1, i));
        }
    }
    return ir;
}

// At the default preset the hosted plug-in is a stereo reverb: the impulse comes
// out at the dry level, followed by a decaying, decorrelated tail.
TEST_P (HostedPlugin, SoundsLikeAReverbAtTheDefaultPreset)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    auto instance = load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    const auto ir = renderImpulse (*instance, sampleRate, blockSize, 2.0);
    for (size_t i = 0; i < ir.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (ir.left[i]) && std::isfinite (ir.right[i])) << "sample " << i;

    // Dry level 90 % of preset 0, in both formats (JUCE's LV2 host lists the
    // declared defaults as current values, but does not send them).
    EXPECT_FLOAT_EQ (ir.left[0], 0.9f);

    const double early = ir.energy (0.001, 0.1, sampleRate);
    const double middle = ir.energy (0.1, 0.5, sampleRate);
    const double late = ir.energy (1.0, 2.0, sampleRate);
    EXPECT_GT (early, 1e-3);
    EXPECT_GT (middle, 1e-6);
    EXPECT_LT (late, middle * 1e-3); // it decays
    EXPECT_NE (ir.left, ir.right);

    if (kind() == Format::vst3)
        EXPECT_GT (instance->getTailLengthSeconds(), 1.0); // the host is told the tail is there
    instance->releaseResources();
}

// A parameter moved by the host changes the sound: a longer decay, more tail.
TEST_P (HostedPlugin, HostParameterChangesReachTheSound)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    auto renderWithDecay = [&] (float decaySeconds)
    {
        auto instance = load (sampleRate, blockSize);
        for (auto* p : instance->getParameters())
            if (p->getName (100) == "Decay")
                p->setValueNotifyingHost (p->getValueForText (juce::String (decaySeconds)));
        instance->prepareToPlay (sampleRate, blockSize);
        const auto ir = renderImpulse (*instance, sampleRate, blockSize, 2.0);
        instance->releaseResources();
        return ir.energy (1.0, 2.0, sampleRate);
    };

    EXPECT_GT (renderWithDecay (5.0f), 1000.0 * renderWithDecay (0.3f));
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, host::velmoraFormats(), host::FormatParamName());
}
