#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>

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

// The bundles of this build tree, unless VELMORA_TEST_VST3_BUNDLE or
// VELMORA_TEST_LV2_BUNDLE names others (the package check loads the unpacked ones).
inline juce::File bundleFromEnvironment (const char* variable, const char* built)
{
    const auto* path = std::getenv (variable);
    return juce::File (path != nullptr && *path != 0 ? path : built);
}

inline juce::File builtVst3Bundle() { return bundleFromEnvironment ("VELMORA_TEST_VST3_BUNDLE", VELMORA_VST3_BUNDLE); }
inline juce::File builtLv2Bundle() { return bundleFromEnvironment ("VELMORA_TEST_LV2_BUNDLE", VELMORA_LV2_BUNDLE); }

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

    // The fourteen parameters as the host lists them (the VST3 wrapper's bypass comes after them).
    static constexpr int velmoraParameterCount = 14;

    inline static std::unique_ptr<juce::VST3PluginFormat> vst3;
    inline static std::unique_ptr<juce::LV2PluginFormat> lv2;
};
}
