#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterIds.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

// Loads the Velmora bundles built in this tree the way a DAW does: through
// JUCE's own VST3 and LV2 hosting, never by linking the processor directly.
// Suites derive from HostFixture and are instantiated over velmoraFormats().
namespace host
{
enum class Format
{
    vst3,
    lv2
};

inline const char* formatName (Format f) { return f == Format::vst3 ? "VST3" : "LV2"; }

// What this build tree made, unless an environment variable names another
// place: the package check points VELMORA_TEST_VST3_BUNDLE, VELMORA_TEST_LV2_BUNDLE
// and VELMORA_TEST_VST3_PRESETS at the unpacked package.
inline juce::File builtOrFromEnvironment (const char* variable, const char* built)
{
    const auto* path = std::getenv (variable);
    return juce::File (path != nullptr && *path != 0 ? path : built);
}

inline juce::File builtVst3Bundle() { return builtOrFromEnvironment ("VELMORA_TEST_VST3_BUNDLE", VELMORA_VST3_BUNDLE); }
inline juce::File builtLv2Bundle() { return builtOrFromEnvironment ("VELMORA_TEST_LV2_BUNDLE", VELMORA_LV2_BUNDLE); }

// LV2 hosting scans ~/.lv2 and the system paths once, when the format is
// created. Set up in main, before any format exists: HOME becomes an empty
// temporary directory whose .lv2 holds only a link to the bundle under test, so
// an installed Velmora cannot shadow it and no second scan is needed (lilv leaks
// a little on every extra scan). Removed again when the run ends.
class ScopedLv2Home
{
public:
    ScopedLv2Home()
    {
        home.createDirectory();
        home.getChildFile (".lv2").createDirectory();
        builtLv2Bundle().createSymbolicLink (home.getChildFile (".lv2").getChildFile ("Velmora.lv2"), true);
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedLv2Home() { home.deleteRecursively (false); }

private:
    juce::File home = juce::File::createTempFile ("velmora-host-home");
};

inline auto velmoraFormats() { return ::testing::Values (Format::vst3, Format::lv2); }

struct FormatParamName
{
    std::string operator() (const ::testing::TestParamInfo<Format>& info) const { return formatName (info.param); }
};

// The string ID behind a hosted parameter: VST3 hosting knows it by its hash
// (top bit cleared), LV2 hosting by a name ending in its URI.
inline juce::String velmoraIdOf (const juce::AudioProcessorParameter& parameter)
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    if (hosted == nullptr)
        return {};

    for (const juce::String id : ParameterIds::all)
    {
        const auto hash = (juce::uint32) id.hashCode() & 0x7fffffffu;
        if (hosted->getParameterID() == juce::String (hash) || hosted->getParameterID().endsWith (JucePlugin_LV2URI ":" + id))
            return id;
    }
    return {};
}

// The hosted parameter of that string ID; null when the host lists none.
inline juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    for (auto* parameter : instance.getParameters())
        if (velmoraIdOf (*parameter) == id)
            return parameter;
    return nullptr;
}

class HostFixture : public ::testing::TestWithParam<Format>
{
public:
    static void SetUpTestSuite()
    {
        vst3 = std::make_unique<juce::VST3PluginFormat>();
        lv2 = std::make_unique<juce::LV2PluginFormat>();

        // Without a ScopedLv2Home the bundle is found by searching the directory that holds it.
        juce::OwnedArray<juce::PluginDescription> found;
        lv2->findAllTypesForFile (found, JucePlugin_LV2URI);
        if (found.isEmpty())
            lv2->searchPathsForPlugins (juce::FileSearchPath (builtLv2Bundle().getParentDirectory().getFullPathName()),
                                        false,
                                        false);
    }

    static void TearDownTestSuite()
    {
        lv2.reset();
        vst3.reset();
    }

protected:
    static juce::AudioPluginFormat& format (Format f)
    {
        return f == Format::vst3 ? static_cast<juce::AudioPluginFormat&> (*vst3) : *lv2;
    }

    static juce::String fileOrIdentifier (Format f)
    {
        return f == Format::vst3 ? builtVst3Bundle().getFullPathName() : juce::String (JucePlugin_LV2URI);
    }

    // The single class the bundle offers; fails the test if there is not exactly one.
    static juce::PluginDescription describe (Format f)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format (f).findAllTypesForFile (found, fileOrIdentifier (f));
        EXPECT_EQ (found.size(), 1) << "classes found in " << fileOrIdentifier (f);
        return found.isEmpty() ? juce::PluginDescription() : *found[0];
    }

    static std::unique_ptr<juce::AudioPluginInstance> load (Format f, double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = format (f).createInstanceFromDescription (describe (f), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    Format kind() const { return GetParam(); }
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512) const
    {
        return load (kind(), sampleRate, blockSize);
    }

    static juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    // LV2 hosting learns the plug-in's parameter values from the messages of
    // its run call, so a block is processed before the values are read.
    static void settle (juce::AudioPluginInstance& instance)
    {
        instance.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    // Where the host keeps the plug-in's own state block inside its saved state:
    // VST3 hosting wraps the component state (the block, then the framework's
    // private data) as base64 in XML; LV2 hosting keeps the block as one base64
    // string literal in its Turtle state.
    static size_t blockSize (const juce::MemoryBlock& bytes)
    {
        if (bytes.getSize() < 9)
            return 0;
        const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 4);
        return juce::jmin (bytes.getSize(), (size_t) length + 9);
    }

    struct Vst3Parts
    {
        std::unique_ptr<juce::XmlElement> xml;
        juce::XmlElement* component = nullptr;
        juce::MemoryBlock componentState;
    };

    static Vst3Parts vst3Parts (const juce::MemoryBlock& hostState)
    {
        Vst3Parts parts;
        parts.xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (parts.xml != nullptr)
            parts.component = parts.xml->getChildByName ("IComponent");
        if (parts.component != nullptr)
            parts.componentState.fromBase64Encoding (parts.component->getAllSubText());
        return parts;
    }

    static juce::Range<int> lv2Literal (const juce::String& turtle)
    {
        const auto start = turtle.indexOf ("StateString> \"");
        if (start < 0)
            return {};
        const auto textStart = start + (int) strlen ("StateString> \"");
        return { textStart, turtle.indexOfChar (textStart, '"') };
    }

    static std::optional<juce::MemoryBlock> pluginBlockOf (Format f, const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock block;
        if (f == Format::vst3)
        {
            const auto parts = vst3Parts (hostState);
            block.append (parts.componentState.getData(), blockSize (parts.componentState));
        }
        else
        {
            const auto turtle = hostState.toString();
            const auto literal = lv2Literal (turtle);
            if (literal.isEmpty() || ! block.fromBase64Encoding (turtle.substring (literal.getStart(), literal.getEnd())))
                return std::nullopt;
        }

        if (block.getSize() < 9)
            return std::nullopt;
        return block;
    }

    std::optional<juce::MemoryBlock> pluginBlockOf (const juce::MemoryBlock& hostState) const
    {
        return pluginBlockOf (kind(), hostState);
    }

    // The host's saved state with the plug-in's own block replaced.
    static juce::MemoryBlock withPluginBlock (Format f, const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginBlock)
    {
        if (f == Format::vst3)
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

    juce::MemoryBlock withPluginBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginBlock) const
    {
        return withPluginBlock (kind(), hostState, pluginBlock);
    }

    // The fourteen parameters as the host lists them (the VST3 wrapper's bypass comes after them).
    static constexpr int velmoraParameterCount = 14;

    inline static std::unique_ptr<juce::VST3PluginFormat> vst3;
    inline static std::unique_ptr<juce::LV2PluginFormat> lv2;
};
}
