#include "HostFixture.h"

#include "PluginProcessor.h"
#include "StateIds.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using host::Format;

class HostedState : public host::HostFixture
{
protected:
    // Both instances of one format, so the host lists the parameters alike.
    static void expectSameParameters (juce::AudioPluginInstance& a,
                                      juce::AudioPluginInstance& b,
                                      const char* what,
                                      float tolerance = 1.0e-6f)
    {
        settle (a);
        settle (b);
        for (int i = 0; i < velmoraParameterCount; ++i)
            EXPECT_NEAR (a.getParameters()[i]->getValue(), b.getParameters()[i]->getValue(), tolerance)
                << what << ", parameter " << ParameterIds::all[i];
    }
};

TEST_P (HostedState, ProjectReopensAsSaved)
{
    // A setting the host cannot make through parameters alone: a preset
    // record, a different A/B store, label "B" and a stored editor size.
    ReverbAudioProcessor original;
    original.getPresetManager().loadPreset (29);
    original.getABStateManager().switchState();
    original.getPresetManager().loadPreset (31);
    auto* dry = original.getParameterState().getParameter (ParameterIds::dryLevel);
    dry->setValueNotifyingHost (dry->convertTo0to1 (42.0f));
    original.getApplicationTree()
        .getOrCreateChildWithName (StateIds::editor, nullptr)
        .setProperty (StateIds::width, 900, nullptr)
        .setProperty (StateIds::height, 700, nullptr);
    juce::MemoryBlock originalBlock;
    original.getStateInformation (originalBlock);

    auto first = load();
    ASSERT_NE (first, nullptr);
    const auto injected = withPluginBlock (hostStateOf (*first), originalBlock);
    first->setStateInformation (injected.getData(), (int) injected.getSize());
    EXPECT_EQ (pluginBlockOf (hostStateOf (*first)), originalBlock);

    // The project is saved and reopened in a second instance.
    const auto project = hostStateOf (*first);
    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (project.getData(), (int) project.getSize());
    expectSameParameters (*second, *first, "second instance");

    const auto reopened = pluginBlockOf (hostStateOf (*second));
    ASSERT_TRUE (reopened.has_value());
    EXPECT_EQ (reopened->toString(), originalBlock.toString());

    const auto xml = juce::AudioProcessor::getXmlFromBinary (reopened->getData(), (int) reopened->getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildElement (0)->getChildByName ("preset")->getIntAttribute ("selected"), 31);
    EXPECT_EQ (xml->getChildElement (1)->getChildByName ("preset")->getIntAttribute ("selected"), 29);
    EXPECT_EQ (xml->getChildElement (2)->getChildByName ("processorABState")->getStringAttribute ("currentState"), "B");
    EXPECT_EQ (xml->getChildElement (2)->getChildByName ("editor")->getIntAttribute ("width"), 900);
}

TEST_P (HostedState, AutomatedValuesSurviveTheProject)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    const float normalised[] = { 0.37f, 0.0f, 1.0f, 0.5f, 0.25f, 0.81f, 0.13f, 0.66f, 0.9f, 0.5005f, 0.42f, 0.77f, 0.3f, 0.99f };
    for (int i = 0; i < velmoraParameterCount; ++i)
        first->getParameters()[i]->setValueNotifyingHost (normalised[i]);
    settle (*first);

    const auto project = hostStateOf (*first);
    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (project.getData(), (int) project.getSize());
    // The host keeps the values it sent; the plug-in holds them snapped to
    // the step grid (at most half a step of 1/2990 away).
    expectSameParameters (*second, *first, "second instance", 2.0e-4f);

    // Nothing but the values differs from a fresh instance's record: preset 0, label A.
    const auto block = pluginBlockOf (hostStateOf (*second));
    ASSERT_TRUE (block.has_value());
    EXPECT_EQ (*block, *pluginBlockOf (project));
}

TEST_P (HostedState, MalformedPluginBlockChangesNothing)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->getParameters()[0]->setValueNotifyingHost (0.33f);
    settle (*instance);
    const auto before = hostStateOf (*instance);

    // Cut short inside a closing tag, with the length of the whole text.
    const std::string text = "<pluginState><parameters><PARAM id=\"dryLevel\" value=\"1\"/></para";
    juce::MemoryBlock bad ("VC2!", 4);
    const char length[4] = { (char) (text.size() + 30), 0, 0, 0 };
    bad.append (length, 4);
    bad.append (text.data(), text.size());
    const auto hostState = withPluginBlock (before, bad);
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());

    EXPECT_EQ (pluginBlockOf (hostStateOf (*instance)), pluginBlockOf (before));
}

// The XML text of a plug-in state block.
juce::String xmlOf (const std::optional<juce::MemoryBlock>& block)
{
    if (! block.has_value() || block->getSize() < 9)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (block->getData()) + 8, (int) block->getSize() - 9);
}

// The stereo output of a hosted instance for an impulse, from a cleared state.
std::vector<float> impulseResponse (juce::AudioPluginInstance& instance)
{
    instance.releaseResources();
    instance.prepareToPlay (48000.0, 512);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 24; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);
        instance.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + 512);
    }
    return out;
}

// A host, or a damaged automation lane, sends a value that is no number. The
// parameter keeps the value it had: the sound, the saved project and the
// project reopened all agree with an instance that never got the bad value.
// An infinite value never reaches the parameter as such: both framework
// wrappers clamp it to the range end first (VST3 to 0 or 1 normalised, LV2 by
// the plain range), and that end is then what plays and what is saved.
TEST_P (HostedState, NonFiniteHostValueKeepsWhatPlays)
{
    struct Row
    {
        const char* name;
        const char* id;
        float value;
    };
    const Row rows[] = {
        { "NaN", ParameterIds::lateDecay, std::numeric_limits<float>::quiet_NaN() },
        { "+Inf", ParameterIds::dryLevel, std::numeric_limits<float>::infinity() },
        { "-Inf", ParameterIds::latePredelay, -std::numeric_limits<float>::infinity() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto played = [&] (float second)
        {
            auto instance = load();
            auto* parameter = instance != nullptr ? host::hostedParameter (*instance, row.id) : nullptr;
            EXPECT_NE (parameter, nullptr);
            if (parameter == nullptr)
                return std::make_pair (std::vector<float>(), juce::MemoryBlock());
            parameter->setValueNotifyingHost (0.37f);
            settle (*instance);
            parameter->setValueNotifyingHost (second);
            settle (*instance);
            return std::make_pair (impulseResponse (*instance), hostStateOf (*instance));
        };

        const auto [badSound, badProject] = played (row.value);
        const bool clampedByTheWrapper = ! std::isnan (row.value);
        const auto [goodSound, goodProject] = played (clampedByTheWrapper ? (row.value > 0 ? 1.0f : 0.0f) : 0.37f);

        EXPECT_TRUE (badSound == goodSound) << "the sound";
        const auto saved = xmlOf (pluginBlockOf (badProject));
        ASSERT_TRUE (saved.isNotEmpty());
        EXPECT_EQ (saved, xmlOf (pluginBlockOf (goodProject))) << "the saved project";

        auto reopened = load();
        ASSERT_NE (reopened, nullptr);
        reopened->setStateInformation (badProject.getData(), (int) badProject.getSize());
        settle (*reopened);
        EXPECT_EQ (xmlOf (pluginBlockOf (hostStateOf (*reopened))), saved) << "the project reopened";
        EXPECT_TRUE (impulseResponse (*reopened) == goodSound) << "the project reopened, heard";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedState, host::velmoraFormats(), host::FormatParamName());
}
