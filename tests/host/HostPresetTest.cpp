#include "HostFixture.h"

#include "PluginProcessor.h"

#include <functional>
#include <map>
#include <set>

namespace
{
using host::Format;
using host::velmoraIdOf;

// The factory presets as a host browses them: the VST3 preset files beside the
// bundle and the LV2 presets inside it. Each is judged against the processor
// itself after choosing that entry in its own chooser.
struct Reference
{
    juce::String name;
    juce::MemoryBlock block;
    std::map<juce::String, float> normalised; // by parameter ID
};

const std::vector<Reference>& references()
{
    static const auto all = []
    {
        std::vector<Reference> result;
        ReverbAudioProcessor processor;
        auto& presets = processor.getPresetManager();

        for (int i = 0; i < presets.getNumPresets(); ++i)
        {
            ReverbAudioProcessor chosen;
            chosen.getPresetManager().loadPreset (i);
            Reference entry { presets.getPresetName (i), {}, {} };
            chosen.getStateInformation (entry.block);
            for (const auto* id : ParameterIds::all)
            {
                const auto* parameter = chosen.getParameterState().getParameter (id);
                entry.normalised[id] = parameter->getValue();
            }
            result.push_back (std::move (entry));
        }
        return result;
    }();
    return all;
}

juce::File vst3PresetDirectory() { return host::builtOrFromEnvironment ("VELMORA_TEST_VST3_PRESETS", VELMORA_VST3_PRESETS); }

// As the tool names the files; the names of today's entries need no replacing.
juce::File vst3PresetFile (const juce::String& name) { return vst3PresetDirectory().getChildFile (name + ".vstpreset"); }

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// One chunk of a VST3 preset file, found through its chunk list.
std::optional<juce::MemoryBlock> chunkOf (const juce::MemoryBlock& file, const char* id)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = (juce::int64) file.getSize();
    if (size < 48)
        return std::nullopt;

    const auto list = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    if (list < 48 || list + 8 > size || std::memcmp (bytes + list, "List", 4) != 0)
        return std::nullopt;

    const auto count = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + list + 4);
    for (juce::int64 i = 0; i < count && list + 8 + 20 * (i + 1) <= size; ++i)
    {
        const auto* entry = bytes + list + 8 + 20 * i;
        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 12);
        if (std::memcmp (entry, id, 4) == 0 && offset >= 0 && length >= 0 && offset + length <= size)
            return juce::MemoryBlock (bytes + offset, (size_t) length);
    }
    return std::nullopt;
}

juce::String classIdOf (const juce::MemoryBlock& file)
{
    return file.getSize() < 40 ? juce::String() : juce::String (static_cast<const char*> (file.getData()) + 8, 32);
}

// The hosting's VST3 preset extension of an instance.
void withVst3Client (juce::AudioPluginInstance& instance,
                     const std::function<void (const juce::ExtensionsVisitor::VST3Client&)>& use)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const std::function<void (const VST3Client&)>& useIn)
            : use (useIn) {}
        void visitVST3Client (const VST3Client& client) override { use (client); }
        const std::function<void (const VST3Client&)>& use;
    };

    Visitor visitor (use);
    instance.getExtensions (visitor);
}

bool applyPresetFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& file)
{
    auto applied = false;
    withVst3Client (instance, [&] (const auto& client)
                    { applied = client.setPreset (file); });
    return applied;
}

juce::MemoryBlock presetFileOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock file;
    withVst3Client (instance, [&] (const auto& client)
                    { file = client.getPreset(); });
    return file;
}

class FactoryPresets : public host::HostFixture
{
protected:
    // Applies the entry the way this format's hosts do: VST3 hosts load its
    // preset file, LV2 hosts pick it from the plug-in's preset list (which
    // the framework's LV2 hosting offers as programs).
    bool apply (juce::AudioPluginInstance& instance, const Reference& entry) const
    {
        if (kind() == Format::vst3)
            return applyPresetFile (instance, contentsOf (vst3PresetFile (entry.name)));

        for (int i = 0; i < instance.getNumPrograms(); ++i)
        {
            if (instance.getProgramName (i) == entry.name)
            {
                instance.setCurrentProgram (i);
                return true;
            }
        }
        return false;
    }

    // Every parameter to the end of its range away from the entry's value, so
    // each one has to change. LV2 hosting learns only the values that change.
    static void moveAwayFrom (juce::AudioPluginInstance& instance, const Reference& entry)
    {
        for (auto* parameter : instance.getParameters())
        {
            const auto id = velmoraIdOf (*parameter);
            if (entry.normalised.count (id) != 0)
                parameter->setValueNotifyingHost (entry.normalised.at (id) < 0.5f ? 1.0f : 0.0f);
        }
        runOneBlock (instance);
    }

    // Without preparing again: LV2 hosting rebuilds the plug-in then and sends
    // it the values it holds, which would hide what the plug-in reported.
    static void runOneBlock (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    }

    static void expectParameters (juce::AudioPluginInstance& instance, const Reference& entry)
    {
        runOneBlock (instance);
        std::set<juce::String> seen;
        for (const auto* parameter : instance.getParameters())
        {
            if (parameter == instance.getBypassParameter())
                continue;
            const auto id = velmoraIdOf (*parameter);
            ASSERT_TRUE (entry.normalised.count (id) != 0) << parameter->getName (100);
            EXPECT_NEAR (parameter->getValue(), entry.normalised.at (id), 1.0e-6f) << id;
            seen.insert (id);
        }
        EXPECT_EQ (seen.size(), (size_t) velmoraParameterCount);
    }
};

TEST_P (FactoryPresets, EveryPresetSetsItsEntry)
{
    ASSERT_EQ (references().size(), 35u);

    for (size_t index = 0; index < references().size(); ++index)
    {
        const auto& entry = references()[index];
        SCOPED_TRACE (entry.name);

        auto instance = load();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
        moveAwayFrom (*instance, entry);
        ASSERT_TRUE (apply (*instance, entry));
        expectParameters (*instance, entry);

        // The plug-in holds what it saves after choosing the entry itself,
        // selected-preset record included, so its own chooser shows the entry.
        const auto block = pluginBlockOf (hostStateOf (*instance));
        ASSERT_TRUE (block.has_value());
        EXPECT_TRUE (*block == entry.block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block->getData(), (int) block->getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildElement (0)->getChildByName ("preset")->getIntAttribute ("selected", -1), (int) index);

        // A file holds what the bundle's own component writes for that state,
        // under the class ID the bundle's factory gives the component.
        if (kind() == Format::vst3)
        {
            const auto file = contentsOf (vst3PresetFile (entry.name));
            const auto saved = presetFileOf (*instance);
            EXPECT_EQ (classIdOf (file), classIdOf (saved));
            EXPECT_EQ (chunkOf (file, "Comp"), chunkOf (saved, "Comp"));
        }
    }
}

TEST_P (FactoryPresets, ListedUnderTheirNames)
{
    std::set<juce::String> expected;
    for (const auto& entry : references())
        expected.insert (entry.name);

    std::set<juce::String> listed;
    if (kind() == Format::vst3)
    {
        for (const auto& file : vst3PresetDirectory().findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
            listed.insert (file.getFileNameWithoutExtension());
    }
    else
    {
        // Only the factory presets: the plug-in's one program ("None") selects
        // nothing, so the bundle does not list it as a preset.
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        for (int i = 0; i < instance->getNumPrograms(); ++i)
            listed.insert (instance->getProgramName (i));
        EXPECT_EQ (instance->getNumPrograms(), (int) expected.size());
    }

    EXPECT_EQ (listed, expected);
}

INSTANTIATE_TEST_SUITE_P (Formats, FactoryPresets, host::velmoraFormats(), host::FormatParamName());

class DamagedPresetFile : public host::HostFixture
{
};

TEST_F (DamagedPresetFile, ChangesNothing)
{
    const auto good = contentsOf (vst3PresetFile ("Shimmer"));
    ASSERT_GT (good.getSize(), 100u);
    const auto insideTheState = (size_t) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (good.getData()) + 40) - 100;

    const auto cutTo = [&] (size_t size)
    { return juce::MemoryBlock (good.getData(), size); };
    const auto withByte = [&] (size_t at, char value)
    {
        auto copy = good;
        copy[at] = value;
        return copy;
    };
    // The chunk list's offset in the header, pointing past the end.
    const auto listBeyondTheEnd = [&]
    {
        auto copy = good;
        const auto offset = (juce::int64) good.getSize() + 100;
        copy.copyFrom (&offset, 40, 8);
        return copy;
    };

    const struct
    {
        const char* what;
        juce::MemoryBlock file;
    } cases[] = {
        { "empty", {} },
        { "cut inside the header", cutTo (30) },
        { "cut after the header", cutTo (48) },
        { "cut inside the component state", cutTo (insideTheState) },
        { "cut inside the chunk list", cutTo (good.getSize() - 6) },
        { "wrong class ID", withByte (12, good[12] == '0' ? '1' : '0') },
        { "not a preset file", withByte (0, 'X') },
        { "chunk list beyond the end", listBeyondTheEnd() },
    };

    for (const auto& damaged : cases)
    {
        SCOPED_TRACE (damaged.what);
        auto instance = load (Format::vst3);
        ASSERT_NE (instance, nullptr);
        // A setting of its own first, so a partial load would show.
        ASSERT_TRUE (applyPresetFile (*instance, contentsOf (vst3PresetFile ("Tunnel"))));
        settle (*instance);
        const auto before = pluginBlockOf (Format::vst3, hostStateOf (*instance));
        std::vector<float> values;
        for (int i = 0; i < velmoraParameterCount; ++i)
            values.push_back (instance->getParameters()[i]->getValue());

        applyPresetFile (*instance, damaged.file);
        settle (*instance);

        EXPECT_EQ (pluginBlockOf (Format::vst3, hostStateOf (*instance)), before);
        for (int i = 0; i < velmoraParameterCount; ++i)
            EXPECT_EQ (instance->getParameters()[i]->getValue(), values[(size_t) i]) << ParameterIds::all[i];
    }
}

// Preset statements in a manifest.
int presetsListedIn (const juce::String& manifest)
{
    auto listed = 0;
    for (const auto& line : juce::StringArray::fromLines (manifest))
        listed += line.trim() == "a pset:Preset ;" ? 1 : 0;
    return listed;
}

// Regenerating gives the same bytes as the build did, and running again over a
// manifest that already lists the presets lists them once.
TEST (PresetGenerator, Deterministic)
{
    const struct Scratch
    {
        juce::File directory = juce::File::createTempFile ("velmora-presets");
        ~Scratch() { directory.deleteRecursively(); }
    } scratch;
    const auto vst3 = scratch.directory.getChildFile ("vst3");
    const auto lv2 = scratch.directory.getChildFile ("Velmora.lv2");
    ASSERT_TRUE (lv2.createDirectory());
    const auto builtManifest = host::builtLv2Bundle().getChildFile ("manifest.ttl");
    ASSERT_TRUE (builtManifest.copyFileTo (lv2.getChildFile ("manifest.ttl")));

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { VELMORA_PRESET_TOOL,
                                                 "--vst3",
                                                 vst3.getFullPathName(),
                                                 "--lv2",
                                                 lv2.getFullPathName() }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    const auto written = vst3.findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (written.size(), (int) references().size());
    for (const auto& file : written)
        EXPECT_EQ (contentsOf (file), contentsOf (vst3PresetDirectory().getChildFile (file.getFileName())))
            << file.getFileName();

    for (const auto* name : { "manifest.ttl", "presets.ttl" })
        EXPECT_EQ (lv2.getChildFile (name).loadFileAsString(), host::builtLv2Bundle().getChildFile (name).loadFileAsString())
            << name;

    EXPECT_EQ (presetsListedIn (lv2.getChildFile ("manifest.ttl").loadFileAsString()), (int) references().size());
}

// The manifest as the framework's helper writes it, before the tool runs:
// besides the plug-in and its editor it lists the plug-in's one program as a
// preset. The tool leaves that out and keeps the rest as it was.
TEST (PresetGenerator, LeavesTheProgramOutOfTheManifest)
{
    const struct Scratch
    {
        juce::File directory = juce::File::createTempFile ("velmora-presets");
        ~Scratch() { directory.deleteRecursively(); }
    } scratch;
    const auto lv2 = scratch.directory.getChildFile ("Velmora.lv2");
    ASSERT_TRUE (lv2.createDirectory());

    const juce::String uri (JucePlugin_LV2URI);
    const auto framework = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                           "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                           "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n"
                           "<"
                           + uri + ">\n\ta lv2:Plugin ;\n\tlv2:binary <libVelmora.so> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
                                   "<"
                           + uri + ":UI>\n\ta ui:X11UI ;\n\tlv2:binary <libVelmora.so> ;\n\trdfs:seeAlso <ui.ttl> .\n\n";
    const auto program = "<" + uri + ":preset1>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + uri + "> ;\n"
                                                                                               "\trdfs:label \"None\" ;\n"
                                                                                               "\tstate:state [ <"
                         + uri + ":Program> \"0\"^^xsd:int ; ] .\n\n";
    ASSERT_TRUE (lv2.getChildFile ("manifest.ttl").replaceWithText (framework + program));

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { VELMORA_PRESET_TOOL,
                                                 "--vst3",
                                                 scratch.directory.getChildFile ("vst3").getFullPathName(),
                                                 "--lv2",
                                                 lv2.getFullPathName() }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    const auto manifest = lv2.getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_TRUE (manifest.startsWith (framework)) << manifest;
    EXPECT_FALSE (manifest.contains (":Program>")) << manifest;
    EXPECT_FALSE (manifest.contains ("\"None\"")) << manifest;
    EXPECT_EQ (presetsListedIn (manifest), (int) references().size());

    // The bundle as built and installed lists no program either.
    EXPECT_FALSE (host::builtLv2Bundle().getChildFile ("manifest.ttl").loadFileAsString().contains (":Program>"));
}
}
