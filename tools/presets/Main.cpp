// velmora-presets: writes the factory presets in the forms hosts browse, from
// the presets compiled into the processor: one VST3 preset file per entry, and
// the bundle's LV2 presets (presets.ttl, listed from manifest.ttl).
//
//   velmora-presets --vst3 DIR --lv2 BUNDLE
//
// Each entry is loaded into a fresh processor and saved, so a preset holds
// exactly the state the plug-in saves after choosing that entry. The output
// depends on nothing but that state: the same bytes on every run, and files
// that already hold them are left untouched. Run after every link of the LV2
// bundle, whose manifest the framework's helper then rewrites; the preset part
// of the manifest is replaced, never appended twice.

#include "PluginProcessor.h"

#include <cstdio>
#include <map>
#include <optional>

#if JUCE_VST3_CAN_REPLACE_VST2
    #error "The VST3 class ID below is the one the wrapper uses when it does not replace a VST2 plug-in"
#endif

namespace
{
struct Entry
{
    juce::String name;
    juce::MemoryBlock state; // the processor's own block
};

void fail (const juce::String& message)
{
    std::fprintf (stderr, "velmora-presets: %s\n", message.toRawUTF8());
}

// Empty when an entry does not load (its embedded XML did not parse): its
// record and setting would still be entry 0's.
std::vector<Entry> savedEntries()
{
    std::vector<Entry> entries;
    const auto count = ReverbAudioProcessor().getPresetManager().getNumPresets();

    for (int i = 0; i < count; ++i)
    {
        ReverbAudioProcessor processor;
        auto& presets = processor.getPresetManager();
        presets.loadPreset (i);
        if (presets.getSelectedPreset() != i)
        {
            fail ("entry " + juce::String (i) + " (" + presets.getPresetName (i) + ") does not load");
            return {};
        }

        Entry entry { presets.getPresetName (i), {} };
        processor.getStateInformation (entry.state);
        entries.push_back (std::move (entry));
    }

    return entries;
}

//==============================================================================
// VST3

// The processor component's class ID as the framework's VST3 wrapper declares
// it, in the preset format's ASCII form (the 16 bytes as upper-case hex).
juce::String vst3ClassId()
{
    const juce::uint32 words[] = { 0xABCDEF01, 0x9182FAEB, (juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode };
    juce::String id;
    for (auto word : words)
        id << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return id;
}

// What the wrapper's component hands the host: the processor's block, then the
// wrapper's private data. The processor has no bypass parameter of its own, so
// the wrapper stores its own bypass state there (off in a preset).
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& pluginState)
{
    static constexpr const char* privateDataId = "JUCEPrivateData";

    juce::MemoryOutputStream out;
    out.write (pluginState.getData(), pluginState.getSize());
    out.writeInt64 (0);

    juce::MemoryOutputStream privateData;
    juce::ValueTree bypass (privateDataId);
    bypass.setProperty ("Bypass", juce::var (false), nullptr);
    bypass.writeToStream (privateData);

    out.write (privateData.getData(), privateData.getDataSize());
    out.writeInt64 ((juce::int64) privateData.getDataSize());
    out.write (privateDataId, strlen (privateDataId));
    return out.getMemoryBlock();
}

// Steinberg's preset file: header ("VST3", version 1, class ID, offset of the
// chunk list), the component state chunk, then the list naming that chunk.
juce::MemoryBlock vst3PresetFile (const juce::MemoryBlock& componentState)
{
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto classId = vst3ClassId();
    jassert (classId.length() == 32);

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + (juce::int64) componentState.getSize());
    out.write (componentState.getData(), componentState.getSize());

    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

// The entry name, with what a file system refuses (on any of the platforms
// hosts run on) replaced.
juce::String fileNameFor (const juce::String& name)
{
    juce::String result;
    for (auto c : name)
        result += juce::String::charToString (c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c) ? juce::juce_wchar ('_') : c);
    return result + ".vstpreset";
}

//==============================================================================
// LV2

const juce::String pluginUri { JucePlugin_LV2URI };

// The URI the framework's LV2 wrapper stores and restores its state under, as
// an atom:String holding the processor's block in the framework's base64 form.
const juce::String stateUri = pluginUri + ":StateString";

juce::String presetUri (size_t index)
{
    return pluginUri + ":factory" + juce::String ((int) index + 1).paddedLeft ('0', 2);
}

juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

const char* const prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

juce::String presetsTtl (const std::vector<Entry>& entries)
{
    juce::String ttl (prefixes);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        ttl << "\n<" << presetUri (i) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label " << turtleString (entries[i].name) << " ;\n"
            << "\tstate:state [\n"
            << "\t\t<" << stateUri << "> " << turtleString (entries[i].state.toBase64Encoding()) << "\n"
            << "\t] .\n";
    }
    return ttl;
}

// Starts the part of the manifest this tool owns; everything from here to the
// end is replaced on every run.
const juce::String manifestMarker = "# Factory presets, generated from the presets compiled into the plug-in.\n";

juce::String manifestPart (const std::vector<Entry>& entries)
{
    juce::String ttl = manifestMarker + prefixes;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        ttl << "\n<" << presetUri (i) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label " << turtleString (entries[i].name) << " ;\n"
            << "\trdfs:seeAlso <presets.ttl> .\n";
    }
    return ttl;
}

// The framework's helper lists the processor's one program ("None") as a
// preset that only selects program 0, which does nothing: hosts show it beside
// the factory presets as a preset of its own. Its statements (blank-line
// separated, as the helper writes them) are left out; the plug-in still
// reports the program.
juce::String withoutProgramPresets (const juce::String& manifest)
{
    const auto programKey = "<" + pluginUri + ":Program>";

    juce::String kept, statement;
    const auto flush = [&]
    {
        const auto isProgramPreset = statement.contains ("a pset:Preset") && statement.contains (programKey)
                                     && ! statement.contains ("a lv2:Plugin");
        if (! isProgramPreset)
            kept << statement;
        statement.clear();
    };

    for (const auto& line : juce::StringArray::fromLines (manifest))
    {
        statement << line << "\n";
        if (line.trim().isEmpty())
            flush();
    }
    flush();
    return kept;
}

std::optional<juce::String> manifestWithPresets (const juce::String& manifest, const std::vector<Entry>& entries)
{
    if (! manifest.contains ("a lv2:Plugin"))
        return std::nullopt;

    auto kept = manifest;
    if (const auto markerAt = manifest.indexOf ("\n" + manifestMarker); markerAt >= 0)
        kept = manifest.substring (0, markerAt + 1);

    return withoutProgramPresets (kept).trimEnd() + "\n\n" + manifestPart (entries);
}

//==============================================================================
bool writeIfChanged (const juce::File& file, const void* data, size_t size)
{
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing.matches (data, size))
        return true;

    if (file.replaceWithData (data, size))
        return true;

    fail ("cannot write " + file.getFullPathName());
    return false;
}

bool writeVst3Presets (const juce::File& directory, const std::vector<Entry>& entries)
{
    if (! directory.createDirectory())
    {
        fail ("cannot create " + directory.getFullPathName());
        return false;
    }

    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& entry : entries)
    {
        // Two entries whose names differ only in replaced characters would share a file.
        if (! files.emplace (fileNameFor (entry.name), vst3PresetFile (vst3ComponentState (entry.state))).second)
        {
            fail ("two entries give the file name " + fileNameFor (entry.name));
            return false;
        }
    }

    // Files of entries renamed or removed since the last run go.
    for (const auto& file : directory.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        if (files.find (file.getFileName()) == files.end() && ! file.deleteFile())
            fail ("cannot remove " + file.getFullPathName());

    for (const auto& [name, data] : files)
        if (! writeIfChanged (directory.getChildFile (name), data.getData(), data.getSize()))
            return false;

    return true;
}

bool writeLv2Presets (const juce::File& bundle, const std::vector<Entry>& entries)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    const auto manifest = manifestWithPresets (manifestFile.loadFileAsString(), entries);
    if (! manifest)
    {
        fail (manifestFile.getFullPathName() + " describes no plug-in");
        return false;
    }

    const auto presets = presetsTtl (entries);
    return writeIfChanged (bundle.getChildFile ("presets.ttl"), presets.toRawUTF8(), presets.getNumBytesAsUTF8())
           && writeIfChanged (manifestFile, manifest->toRawUTF8(), manifest->getNumBytesAsUTF8());
}
}

int main (int argc, char** argv)
{
    juce::File vst3Directory, lv2Bundle;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
        if (option == "--vst3")
            vst3Directory = path;
        else if (option == "--lv2")
            lv2Bundle = path;
    }

    if (argc != 5 || vst3Directory == juce::File() || lv2Bundle == juce::File())
    {
        fail ("usage: velmora-presets --vst3 DIR --lv2 BUNDLE");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto entries = savedEntries();
    return ! entries.empty() && writeVst3Presets (vst3Directory, entries) && writeLv2Presets (lv2Bundle, entries) ? 0 : 1;
}
