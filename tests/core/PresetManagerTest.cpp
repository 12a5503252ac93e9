/*
 * Checks the factory presets from the embedded files up to the loaded parameter values, the undo
 * history and the record of the selected entry. A table of expected rows drives the tests: it is
 * rendered to text to compare with the embedded bytes, and parsed to numbers to compare with the
 * parameters after a load. Loading an entry sets the values, stores its index in the state tree
 * and empties the undo history; a bad index leaves these alone. The selection is read from that
 * stored record, not worked out from the current values, and the last test edits the record
 * directly to see how odd contents are read.
 */
#include "StateFixture.h"

#include <BinaryData.h>
#include <FactoryPresets.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace
{
// One expected list entry. Its position in the table is the index passed to loadPreset.
struct PresetRow
{
    const char* name;
    // Used only to name the file in a failure message; the bytes come from the data pointer.
    const char* file;
    const char* data;
    int sizeBytes;
    // In the order of ParameterIds::all. Kept as text because the spelling counts in the byte
    // comparison: "2.0" and "2" are the same number but different files. A row with too few values
    // still compiles and leaves null pointers at its end.
    const char* values[ParameterIds::count]; // as written in the file
};

// The 35 entries in list order; entry 0 shares the file of entry 8.
const PresetRow presetRows[] = {
    { "Default (Medium Room)", "MediumRoom.xml", BinaryData::MediumRoom_xml, BinaryData::MediumRoom_xmlSize, { "90", "10", "20", "30", "80", "8000", "30", "8000", "57", "8", "30", "0.6", "0.5", "40" } },
    { "Small Room", "SmallRoom.xml", BinaryData::SmallRoom_xml, BinaryData::SmallRoom_xmlSize, { "90", "10", "20", "30", "70", "8000", "15", "8000", "50", "4", "15", "0.3", "0.5", "40" } },
    { "Small Room (Bright)", "SmallRoomBright.xml", BinaryData::SmallRoomBright_xml, BinaryData::SmallRoomBright_xmlSize, { "90", "10", "20", "30", "70", "16000", "15", "16000", "45", "4", "15", "0.3", "0.5", "40" } },
    { "Small Room (Dark)", "SmallRoomDark.xml", BinaryData::SmallRoomDark_xml, BinaryData::SmallRoomDark_xmlSize, { "90", "10", "20", "30", "70", "3600", "15", "3600", "60", "4", "15", "0.5", "1", "20" } },
    { "Small Room (Drum)", "SmallRoomDrum.xml", BinaryData::SmallRoomDrum_xml, BinaryData::SmallRoomDrum_xmlSize, { "85", "10", "25", "25", "70", "6500", "15", "6500", "20", "8", "15", "0.3", "1", "20" } },
    { "Small Room (Vocal)", "SmallRoomVocal.xml", BinaryData::SmallRoomVocal_xml, BinaryData::SmallRoomVocal_xmlSize, { "90", "10", "20", "30", "70", "5500", "15", "5500", "70", "0", "15", "0.6", "2", "0" } },
    { "Small Room (Tiled)", "SmallRoomTiled.xml", BinaryData::SmallRoomTiled_xml, BinaryData::SmallRoomTiled_xmlSize, { "90", "10", "20", "30", "70", "8500", "5", "8500", "10", "4", "60", "0.3", "2", "0" } },
    { "Small Room (Wooden)", "SmallRoomWooden.xml", BinaryData::SmallRoomWooden_xml, BinaryData::SmallRoomWooden_xmlSize, { "90", "10", "20", "30", "70", "9000", "25", "9000", "100", "4", "5", "0.3", "1", "20" } },
    { "Medium Room", "MediumRoom.xml", BinaryData::MediumRoom_xml, BinaryData::MediumRoom_xmlSize, { "90", "10", "20", "30", "80", "8000", "30", "8000", "57", "8", "30", "0.6", "0.5", "40" } },
    { "Medium Room (Bright)", "MediumRoomBright.xml", BinaryData::MediumRoomBright_xml, BinaryData::MediumRoomBright_xmlSize, { "90", "10", "20", "30", "80", "16000", "30", "16000", "52", "8", "30", "0.6", "0.5", "40" } },
    { "Medium Room (Dark)", "MediumRoomDark.xml", BinaryData::MediumRoomDark_xml, BinaryData::MediumRoomDark_xmlSize, { "90", "10", "20", "30", "80", "3600", "30", "3600", "65", "8", "30", "0.8", "1", "20" } },
    { "Medium Room (Drum)", "MediumRoomDrum.xml", BinaryData::MediumRoomDrum_xml, BinaryData::MediumRoomDrum_xmlSize, { "85", "10", "25", "25", "80", "6500", "25", "6500", "25", "12", "25", "0.6", "1", "20" } },
    { "Medium Room (Vocal)", "MediumRoomVocal.xml", BinaryData::MediumRoomVocal_xml, BinaryData::MediumRoomVocal_xmlSize, { "90", "10", "20", "30", "80", "5500", "30", "5500", "75", "2", "30", "0.9", "2", "0" } },
    { "Medium Room (Tiled)", "MediumRoomTiled.xml", BinaryData::MediumRoomTiled_xml, BinaryData::MediumRoomTiled_xmlSize, { "90", "10", "20", "30", "80", "8500", "10", "8500", "10", "8", "65", "0.6", "2", "0" } },
    { "Medium Room (Wooden)", "MediumRoomWooden.xml", BinaryData::MediumRoomWooden_xml, BinaryData::MediumRoomWooden_xmlSize, { "90", "10", "20", "30", "80", "9000", "40", "9000", "100", "8", "20", "0.6", "1", "20" } },
    { "Large Room", "LargeRoom.xml", BinaryData::LargeRoom_xml, BinaryData::LargeRoom_xmlSize, { "90", "10", "20", "30", "90", "8000", "45", "8000", "64", "12", "45", "1.2", "0.5", "40" } },
    { "Large Room (Bright)", "LargeRoomBright.xml", BinaryData::LargeRoomBright_xml, BinaryData::LargeRoomBright_xmlSize, { "90", "10", "20", "30", "90", "16000", "45", "16000", "59", "12", "45", "1.2", "0.5", "40" } },
    { "Large Room (Dark)", "LargeRoomDark.xml", BinaryData::LargeRoomDark_xml, BinaryData::LargeRoomDark_xmlSize, { "90", "10", "20", "30", "90", "3600", "45", "3600", "70", "12", "45", "1.4", "1", "20" } },
    { "Large Room (Drum)", "LargeRoomDrum.xml", BinaryData::LargeRoomDrum_xml, BinaryData::LargeRoomDrum_xmlSize, { "85", "10", "25", "25", "90", "6500", "35", "6500", "30", "16", "35", "1.2", "1", "20" } },
    { "Large Room (Vocal)", "LargeRoomVocal.xml", BinaryData::LargeRoomVocal_xml, BinaryData::LargeRoomVocal_xmlSize, { "90", "10", "20", "30", "90", "5500", "45", "5500", "80", "4", "45", "1.5", "2", "0" } },
    { "Large Room (Tiled)", "LargeRoomTiled.xml", BinaryData::LargeRoomTiled_xml, BinaryData::LargeRoomTiled_xmlSize, { "90", "10", "20", "30", "90", "8500", "15", "8500", "10", "12", "70", "1.2", "2", "0" } },
    { "Large Room (Wooden)", "LargeRoomWooden.xml", BinaryData::LargeRoomWooden_xml, BinaryData::LargeRoomWooden_xmlSize, { "90", "10", "20", "30", "90", "9000", "55", "9000", "100", "12", "35", "1.2", "1", "20" } },
    { "Very Large Room", "VeryLargeRoom.xml", BinaryData::VeryLargeRoom_xml, BinaryData::VeryLargeRoom_xmlSize, { "90", "10", "20", "30", "100", "8000", "60", "8000", "70", "16", "60", "2.0", "0.5", "40" } },
    { "Very Large Room (Bright)", "VeryLargeRoomBright.xml", BinaryData::VeryLargeRoomBright_xml, BinaryData::VeryLargeRoomBright_xmlSize, { "90", "10", "20", "30", "100", "16000", "60", "16000", "65", "16", "60", "2.0", "0.5", "40" } },
    { "Very Large Room (Dark)", "VeryLargeRoomDark.xml", BinaryData::VeryLargeRoomDark_xml, BinaryData::VeryLargeRoomDark_xmlSize, { "90", "10", "20", "30", "100", "3600", "60", "3600", "75", "16", "60", "2.2", "1", "20" } },
    { "Very Large Room (Drum)", "VeryLargeRoomDrum.xml", BinaryData::VeryLargeRoomDrum_xml, BinaryData::VeryLargeRoomDrum_xmlSize, { "85", "10", "25", "25", "100", "6500", "45", "6500", "35", "20", "45", "2.0", "1", "20" } },
    { "Very Large Room (Vocal)", "VeryLargeRoomVocal.xml", BinaryData::VeryLargeRoomVocal_xml, BinaryData::VeryLargeRoomVocal_xmlSize, { "90", "10", "20", "30", "100", "5500", "60", "5500", "85", "6", "60", "2.3", "2", "0" } },
    { "Very Large Room (Tiled)", "VeryLargeRoomTiled.xml", BinaryData::VeryLargeRoomTiled_xml, BinaryData::VeryLargeRoomTiled_xmlSize, { "90", "10", "20", "30", "100", "8500", "20", "8500", "10", "16", "75", "2.0", "2", "0" } },
    { "Very Large Room (Wooden)", "VeryLargeRoomWooden.xml", BinaryData::VeryLargeRoomWooden_xml, BinaryData::VeryLargeRoomWooden_xmlSize, { "90", "10", "20", "30", "100", "9000", "70", "9000", "100", "16", "50", "2.0", "1", "20" } },
    { "Shimmer", "Shimmer.xml", BinaryData::Shimmer_xml, BinaryData::Shimmer_xmlSize, { "100", "5", "20", "5", "100", "8000", "15", "8000", "50", "0", "15", "6", "0.5", "40" } },
    { "Live", "Live.xml", BinaryData::Live_xml, BinaryData::Live_xmlSize, { "90", "30", "60", "15", "90", "12000", "20", "9000", "25", "25", "20", "1.5", "2", "80" } },
    { "Echo Chamber", "EchoChamber.xml", BinaryData::EchoChamber_xml, BinaryData::EchoChamber_xmlSize, { "90", "10", "20", "30", "100", "12000", "30", "9000", "20", "10", "30", "4", "2", "80" } },
    { "Tunnel", "Tunnel.xml", BinaryData::Tunnel_xml, BinaryData::Tunnel_xmlSize, { "90", "10", "20", "30", "50", "8000", "65", "6000", "80", "0", "65", "8", "0.5", "10" } },
    { "Long Reverb (12s)", "LongReverb12s.xml", BinaryData::LongReverb12s_xml, BinaryData::LongReverb12s_xmlSize, { "90", "10", "20", "30", "100", "16000", "25", "10000", "80", "0", "25", "12", "1", "20" } },
    { "Long Reverb (30s)", "LongReverb30s.xml", BinaryData::LongReverb30s_xml, BinaryData::LongReverb30s_xmlSize, { "90", "10", "20", "30", "100", "16000", "25", "9000", "80", "0", "25", "30", "1", "20" } },
};

// Builds the exact file a row should correspond to: CRLF line ends, a blank line after the XML
// declaration, two spaces before each PARAM and a final line break. A change to the preset file
// layout has to be repeated here.
juce::String expectedFileText (const PresetRow& row)
{
    juce::String text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<parameters>\r\n";
    for (int i = 0; i < ParameterIds::count; ++i)
        text << "  <PARAM id=\"" << ParameterIds::all[i] << "\" value=\"" << row.values[i] << "\"/>\r\n";
    text << "</parameters>\r\n";
    return text;
}

// Adds a whole-row comparison to the shared processor fixture.
class PresetManagerTest : public ProcessorFixture
{
protected:
    void expectValuesOf (const PresetRow& row)
    {
        for (int i = 0; i < ParameterIds::count; ++i)
        {
            const auto expected = juce::String (row.values[i]).getFloatValue();
            // The tolerance is relative above 1 and absolute below it: 0.8 for 8000 Hz, 0.003 for
            // a 30 s decay and 0.0001 for a 0.6 s decay. That absorbs float rounding yet stays
            // below one step of the parameter, so a value that is one step off still fails.
            EXPECT_NEAR (valueOf (ParameterIds::all[i]), expected, 1.0e-4f * std::max (1.0f, expected))
                << row.name << ", " << ParameterIds::all[i];
        }
    }
};

// Needs no processor, so it runs without the fixture.
TEST (PresetFiles, EmbeddedBytesFollowTheFileFormat)
{
    ASSERT_EQ (std::size (presetRows), 35u);

    for (const auto& row : presetRows)
    {
        const auto expected = expectedFileText (row);
        // Built from the explicit size, so extra or missing bytes at the end of the embedded file
        // show up as a difference.
        const std::string embedded (row.data, (size_t) row.sizeBytes);
        EXPECT_EQ (embedded, expected.toStdString()) << row.file;
    }
}

// A new instance starts from entry 0 rather than from the parameters' own defaults: dryLevel is
// expected at 90 here, while its layout default is 80. Reaching those values must not leave
// anything to undo.
TEST_F (PresetManagerTest, FreshInstanceIsDefaultWithEmptyHistory)
{
    EXPECT_EQ (presets().getNumPresets(), 35);
    EXPECT_EQ (presets().getSelectedPreset(), 0);
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_FALSE (undoManager().canRedo());
    expectValuesOf (presetRows[0]);
}

TEST_F (PresetManagerTest, EveryEntryLoadsItsNameValuesAndRecord)
{
    for (int i = 0; i < (int) std::size (presetRows); ++i)
    {
        const auto& row = presetRows[i];
        // No row has a dryLevel of 3, so the load has to write that parameter to pass. The gesture
        // also fills the undo history, without which the canUndo check below would prove nothing.
        changeAsGesture (ParameterIds::dryLevel, 3.0f); // something to clear
        presets().loadPreset (i);

        EXPECT_EQ (presets().getPresetName (i), row.name);
        EXPECT_EQ (presets().getSelectedPreset(), i) << row.name;
        // Checked for every entry, since an undo step left from before the load could bring back
        // values that do not belong to the new preset.
        EXPECT_FALSE (undoManager().canUndo()) << row.name;
        expectValuesOf (row);
    }
}

// The list the JUCE-free tests and the late-decay tool read is the plug-in's,
// name for name and text for text.
TEST_F (PresetManagerTest, FactoryListForTheToolsIsThePluginsList)
{
    // The tools' list has no "Default (Medium Room)" entry, so it is one shorter and shifted by
    // one: plug-in entry 1 is factoryPresets[0]. Asserted first because the loop indexes the
    // shorter list.
    ASSERT_EQ (std::size (velmora::presets::factoryPresets) + 1, (size_t) presets().getNumPresets());
    for (int i = 1; i < presets().getNumPresets(); ++i)
    {
        const auto& preset = velmora::presets::factoryPresets[i - 1];
        EXPECT_EQ (presets().getPresetName (i), preset.name);
        const auto embedded = juce::String::fromUTF8 (presetRows[i].data, presetRows[i].sizeBytes);
        // Carriage returns are dropped from both sides, so line endings cannot cause a mismatch
        // here; EmbeddedBytesFollowTheFileFormat is the test that insists on them.
        EXPECT_EQ (embedded.removeCharacters ("\r"), juce::String (preset.xml).removeCharacters ("\r")) << preset.name;
    }
}

// Entries 0 and 8 load the same file, so equal values cannot tell which one was chosen. Only the
// stored index can, which is why the selection must not be derived by matching values.
TEST_F (PresetManagerTest, DefaultAndMediumRoomDifferOnlyInTheRecord)
{
    presets().loadPreset (8);
    const auto medium = values();
    EXPECT_EQ (presets().getSelectedPreset(), 8);

    presets().loadPreset (0);
    EXPECT_EQ (values(), medium);
    EXPECT_EQ (presets().getSelectedPreset(), 0);
}

TEST_F (PresetManagerTest, ShimmerAndLongestDecay)
{
    presets().loadPreset (29);
    EXPECT_FLOAT_EQ (valueOf (ParameterIds::lateDecay), 6.0f);
    EXPECT_FLOAT_EQ (valueOf (ParameterIds::lateLevel), 5.0f);

    presets().loadPreset (34);
    // Compared exactly with the range end: the 30 s preset sits on the upper limit, so shortening
    // the decay range would make this fail instead of quietly clamping the preset.
    EXPECT_EQ (valueOf (ParameterIds::lateDecay), parameterState().getParameterRange (ParameterIds::lateDecay).end);
}

TEST_F (PresetManagerTest, OutOfRangeIndicesChangeNothing)
{
    // Sets up a state in which an unwanted effect would be visible: a selection other than 0, a
    // lateWander of 77 where entry 17 has 20, and one undoable edit.
    presets().loadPreset (17);
    changeAsGesture (ParameterIds::lateWander, 77.0f);
    const auto before = saved();

    // 35 is the first index past the end and -1 the last before the start; the other two are far
    // outside on either side.
    for (const int index : { -1, 35, 1000, std::numeric_limits<int>::min() })
    {
        presets().loadPreset (index);
        EXPECT_EQ (saved(), before) << "index " << index;
        EXPECT_EQ (presets().getSelectedPreset(), 17) << "index " << index;
        // The pending edit must survive, so the index has to be rejected before the history is
        // cleared.
        EXPECT_TRUE (undoManager().canUndo()) << "index " << index;
        EXPECT_EQ (presets().getPresetName (index), "") << "index " << index;
    }
}

// The edit made before the load must not come back: earlyLevel was set to 55, entry 3 sets it to
// 10, and undo has to leave it there.
TEST_F (PresetManagerTest, UndoAfterLoadDoesNothing)
{
    changeAsGesture (ParameterIds::earlyLevel, 55.0f);
    presets().loadPreset (3);
    const auto loaded = values();

    undoManager().undo();
    EXPECT_EQ (values(), loaded);
    EXPECT_EQ (presets().getSelectedPreset(), 3);
}

// Edits change the parameters, not the stored preset. Entry 3 has a decay of 0.5 s; after a change
// to 9 s, loading it again must restore 0.5.
TEST_F (PresetManagerTest, EditingLoadedValuesLeavesTheEntryIntact)
{
    presets().loadPreset (3);
    changeAsGesture (ParameterIds::lateDecay, 9.0f);
    EXPECT_EQ (presets().getSelectedPreset(), 3); // the record names the last load, not a match

    presets().loadPreset (3);
    expectValuesOf (presetRows[3]);
}

// The record is part of the state tree, so it can hold text or numbers that loadPreset would not
// write. Numbers outside 0 to 34, infinity and NaN read as -1, meaning no entry. Plain text
// becomes 0 and a fraction loses its decimals, so "12.75" selects 12.
TEST_F (PresetManagerTest, RecordOutsideTheListSelectsNothing)
{
    struct Row
    {
        const char* name;
        // A var so that rows can hold either an integer or text, as the property itself can.
        juce::var selected;
        int expected;
    };
    const Row rows[] = {
        { "last entry", 34, 34 },
        { "one past the end", 35, -1 },
        { "negative", -1, -1 },
        { "huge number text", "99999999999999999999", -1 },
        { "infinite", "inf", -1 },
        { "not a number", "nan", -1 },
        { "plain text reads as 0", "abc", 0 },
        { "fraction truncates", "12.75", 12 },
    };

    // A ValueTree is a handle to shared data, so changes made through this variable change the
    // processor's state itself, not a copy.
    auto record = parameterState().state.getChildWithName (StateIds::preset);
    for (const auto& row : rows)
    {
        // The null undo manager keeps the change out of the undo history. The next line reads the
        // selection straight away, without a load in between.
        record.setProperty (StateIds::selected, row.selected, nullptr);
        EXPECT_EQ (presets().getSelectedPreset(), row.expected) << row.name;
    }

    // A missing record is not the same as a bad one: it reads as entry 0, not -1. The property
    // goes first and the whole child second, because once the child is detached, changes through
    // this handle no longer reach the state.
    record.removeProperty (StateIds::selected, nullptr);
    EXPECT_EQ (presets().getSelectedPreset(), 0);
    parameterState().state.removeChild (record, nullptr);
    EXPECT_EQ (presets().getSelectedPreset(), 0);
}
}
