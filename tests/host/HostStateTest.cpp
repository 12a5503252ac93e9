#include "HostFixture.h"

#include "PluginProcessor.h"
#include "StateIds.h"

#include <optional>

namespace
{
using host::Format;

class HostedState : public host::HostFixture
{
protected:
    juce::MemoryBlock withPluginBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginBlock) const
    {
        if (kind() == Format::vst3)
        {
            auto parts = vst3Parts (hostState);
            EXPECT_NE (parts.component, nullptr);
            if (parts.component == nullptr)
                return {};

            const auto ours = blockSize (parts.componentState);
            juce::MemoryBlock component (pluginBlock);
            component.append (static_cast<const char*> (parts.componentState.getData()) + ours,
                              parts.componentState.getSize() - ours);
            parts.component->deleteAllTextElements();
            parts.component->addTextElement (component.toBase64Encoding());

            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*parts.xml, result);
            return result;
        }

        const auto turtle = hostState.toString();
        const auto literal = lv2Literal (turtle);
        EXPECT_FALSE (literal.isEmpty());
        const auto replaced = turtle.replaceSection (literal.getStart(), literal.getLength(), pluginBlock.toBase64Encoding());
        return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
    }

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

INSTANTIATE_TEST_SUITE_P (Formats, HostedState, host::velmoraFormats(), host::FormatParamName());
}
