/*
 * Parses the embedded preset XML once, at construction, and keeps the resulting trees as masters
 * from which loadPreset installs copies. The index of the chosen entry is stored as a property
 * inside the live parameter tree, not in a member, so a state restore or an A/B switch changes the
 * selection too. Since that record can come from a saved project, getSelectedPreset checks it on
 * every read.
 */
#include "PresetManager.h"

#include "SavedState.h"
#include "StateIds.h"

#include <BinaryData.h>

#include <limits>

namespace
{
// Points at the embedded data and owns nothing. The row number is what a saved project records, so
// inserting or moving rows makes existing projects show another preset's name.
struct PresetSource
{
    const char* name;
    const char* data;
    int sizeBytes;
};

// Entry 0 repeats "Medium Room" under the name a new instance shows.
const PresetSource presetSources[] = {
    { "Default (Medium Room)", BinaryData::MediumRoom_xml, BinaryData::MediumRoom_xmlSize },
    { "Small Room", BinaryData::SmallRoom_xml, BinaryData::SmallRoom_xmlSize },
    { "Small Room (Bright)", BinaryData::SmallRoomBright_xml, BinaryData::SmallRoomBright_xmlSize },
    { "Small Room (Dark)", BinaryData::SmallRoomDark_xml, BinaryData::SmallRoomDark_xmlSize },
    { "Small Room (Drum)", BinaryData::SmallRoomDrum_xml, BinaryData::SmallRoomDrum_xmlSize },
    { "Small Room (Vocal)", BinaryData::SmallRoomVocal_xml, BinaryData::SmallRoomVocal_xmlSize },
    { "Small Room (Tiled)", BinaryData::SmallRoomTiled_xml, BinaryData::SmallRoomTiled_xmlSize },
    { "Small Room (Wooden)", BinaryData::SmallRoomWooden_xml, BinaryData::SmallRoomWooden_xmlSize },
    { "Medium Room", BinaryData::MediumRoom_xml, BinaryData::MediumRoom_xmlSize },
    { "Medium Room (Bright)", BinaryData::MediumRoomBright_xml, BinaryData::MediumRoomBright_xmlSize },
    { "Medium Room (Dark)", BinaryData::MediumRoomDark_xml, BinaryData::MediumRoomDark_xmlSize },
    { "Medium Room (Drum)", BinaryData::MediumRoomDrum_xml, BinaryData::MediumRoomDrum_xmlSize },
    { "Medium Room (Vocal)", BinaryData::MediumRoomVocal_xml, BinaryData::MediumRoomVocal_xmlSize },
    { "Medium Room (Tiled)", BinaryData::MediumRoomTiled_xml, BinaryData::MediumRoomTiled_xmlSize },
    { "Medium Room (Wooden)", BinaryData::MediumRoomWooden_xml, BinaryData::MediumRoomWooden_xmlSize },
    { "Large Room", BinaryData::LargeRoom_xml, BinaryData::LargeRoom_xmlSize },
    { "Large Room (Bright)", BinaryData::LargeRoomBright_xml, BinaryData::LargeRoomBright_xmlSize },
    { "Large Room (Dark)", BinaryData::LargeRoomDark_xml, BinaryData::LargeRoomDark_xmlSize },
    { "Large Room (Drum)", BinaryData::LargeRoomDrum_xml, BinaryData::LargeRoomDrum_xmlSize },
    { "Large Room (Vocal)", BinaryData::LargeRoomVocal_xml, BinaryData::LargeRoomVocal_xmlSize },
    { "Large Room (Tiled)", BinaryData::LargeRoomTiled_xml, BinaryData::LargeRoomTiled_xmlSize },
    { "Large Room (Wooden)", BinaryData::LargeRoomWooden_xml, BinaryData::LargeRoomWooden_xmlSize },
    { "Very Large Room", BinaryData::VeryLargeRoom_xml, BinaryData::VeryLargeRoom_xmlSize },
    { "Very Large Room (Bright)", BinaryData::VeryLargeRoomBright_xml, BinaryData::VeryLargeRoomBright_xmlSize },
    { "Very Large Room (Dark)", BinaryData::VeryLargeRoomDark_xml, BinaryData::VeryLargeRoomDark_xmlSize },
    { "Very Large Room (Drum)", BinaryData::VeryLargeRoomDrum_xml, BinaryData::VeryLargeRoomDrum_xmlSize },
    { "Very Large Room (Vocal)", BinaryData::VeryLargeRoomVocal_xml, BinaryData::VeryLargeRoomVocal_xmlSize },
    { "Very Large Room (Tiled)", BinaryData::VeryLargeRoomTiled_xml, BinaryData::VeryLargeRoomTiled_xmlSize },
    { "Very Large Room (Wooden)", BinaryData::VeryLargeRoomWooden_xml, BinaryData::VeryLargeRoomWooden_xmlSize },
    { "Shimmer", BinaryData::Shimmer_xml, BinaryData::Shimmer_xmlSize },
    { "Live", BinaryData::Live_xml, BinaryData::Live_xmlSize },
    { "Echo Chamber", BinaryData::EchoChamber_xml, BinaryData::EchoChamber_xmlSize },
    { "Tunnel", BinaryData::Tunnel_xml, BinaryData::Tunnel_xmlSize },
    { "Long Reverb (12s)", BinaryData::LongReverb12s_xml, BinaryData::LongReverb12s_xmlSize },
    { "Long Reverb (30s)", BinaryData::LongReverb30s_xml, BinaryData::LongReverb30s_xmlSize },
};
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterStateIn)
    : parameterState (parameterStateIn)
{
    presets.reserve (std::size (presetSources));

    for (const auto& source : presetSources)
    {
        Preset preset { source.name, {} };

        // An entry whose XML does not parse is still added, with an invalid tree, so the entries
        // after it keep their indices; loadPreset then does nothing for it.
        if (auto xml = juce::parseXML (juce::String::fromUTF8 (source.data, source.sizeBytes)))
            preset.state = juce::ValueTree::fromXml (*xml);

        presets.push_back (std::move (preset));
    }

    // Seeds the record with entry 0, the one the processor loads during its own construction; no
    // undo manager is passed, so the write leaves no undo step.
    parameterState.state.getOrCreateChildWithName (StateIds::preset, nullptr)
        .setProperty (StateIds::selected, 0, nullptr);
}

void PresetManager::loadPreset (int index)
{
    if (index < 0 || index >= getNumPresets())
        return;

    // Installing an invalid tree would detach every parameter from the state.
    const auto& preset = presets[(size_t) index];
    if (! preset.state.isValid())
        return;

    // ValueTree handles share their node, so without the copy later parameter edits would change
    // the factory entry. Installing comes before the record is written because it replaces the
    // tree that holds the record.
    SavedState::install (parameterState, preset.state.createCopy());

    // Written without undo and followed by a second clear: neither the load
    // nor its record can be undone.
    parameterState.state.getOrCreateChildWithName (StateIds::preset, nullptr)
        .setProperty (StateIds::selected, index, nullptr);

    // Null when the parameter state was built without undo. The clear also drops steps made before
    // the load.
    if (auto* undoManager = parameterState.undoManager)
        undoManager->clearUndoHistory();
}

int PresetManager::getSelectedPreset() const
{
    const auto record = parameterState.state.getChildWithName (StateIds::preset);
    const auto* selected = record.getPropertyPointer (StateIds::selected);

    // A tree without a record, or a record without the property, counts as entry 0.
    if (selected == nullptr)
        return 0;

    // Read through double: a restored project may hold any text here, and
    // integer parsing of an overlong number would overflow.
    const auto index = static_cast<double> (*selected);

    // Negated so that NaN, which fails both comparisons, also gives -1. With 35 entries, 34 passes
    // and 35 does not; text without a number converts to 0 and selects entry 0.
    if (! (index >= 0.0 && index < (double) getNumPresets()))
        return -1;

    // The cast drops a fraction: 4.7 selects entry 4.
    return (int) index;
}

// Empty for an index outside the list, so the -1 of getSelectedPreset can be passed straight in.
juce::String PresetManager::getPresetName (int index) const
{
    if (index < 0 || index >= getNumPresets())
        return {};

    return presets[(size_t) index].name;
}
