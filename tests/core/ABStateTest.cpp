/*
 * Tests the two settings A and B of the processor: switching between them, copying one over the
 * other, and restoring saved state in between. The tests edit parameters or load presets through
 * the fixture, switch, and then compare values, label, selected preset and undo history. A probe
 * on the live state tree counts how often an editor would be told to read everything again.
 */
#include "StateFixture.h"

namespace
{
// Counts the notifications an editor's preset chooser would see.
struct TreeProbe : juce::ValueTree::Listener
{
    int guiNeedsUpdate = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == StateIds::guiNeedsUpdate)
            ++guiNeedsUpdate;
    }
};

// The probe is destroyed before the base fixture and its processor, so TearDown has to detach it
// first.
class ABStateTest : public ProcessorFixture
{
protected:
    TreeProbe probe;

    void SetUp() override { parameterState().state.addListener (&probe); }
    void TearDown() override { parameterState().state.removeListener (&probe); }

    juce::String label() { return ab().getCurrentState().toString(); }
};

// Both settings start out equal, so a first switch changes the label and no value.
TEST_F (ABStateTest, SwitchRightAfterConstruction)
{
    const auto before = values();
    EXPECT_EQ (label(), "A");

    ab().switchState();
    EXPECT_EQ (values(), before);
    EXPECT_EQ (label(), "B");
    EXPECT_EQ (presets().getSelectedPreset(), 0);
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_EQ (probe.guiNeedsUpdate, 1);
    // The property serves as a signal: one notification arrived, yet the tree does not keep it.
    EXPECT_FALSE (parameterState().state.hasProperty (StateIds::guiNeedsUpdate));
}

TEST_F (ABStateTest, SwitchTwiceBringsBackTheChange)
{
    const auto original = valueOf (ParameterIds::lateDecay);
    changeAsGesture (ParameterIds::lateDecay, 4.5f);

    ab().switchState();
    EXPECT_EQ (valueOf (ParameterIds::lateDecay), original);
    // The edit above was undoable, so this shows that a switch empties the history.
    EXPECT_FALSE (undoManager().canUndo());

    ab().switchState();
    EXPECT_FLOAT_EQ (valueOf (ParameterIds::lateDecay), 4.5f);
    EXPECT_EQ (label(), "A");
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_EQ (probe.guiNeedsUpdate, 2);

    // Live and stored are separate trees again: editing one leaves the other.
    changeAsGesture (ParameterIds::lateDecay, 7.0f);
    ab().switchState();
    EXPECT_EQ (valueOf (ParameterIds::lateDecay), original);
}

// The copy puts 33 into A; the later edit to 44 belongs to B alone, so switching to A must give
// 33.
TEST_F (ABStateTest, CopyThenSwitchUsesTheCopyTakenAtCopyTime)
{
    ab().switchState(); // on B
    changeAsGesture (ParameterIds::dryLevel, 33.0f);
    ab().copyCurrentToOther();
    EXPECT_EQ (label(), "B");
    EXPECT_TRUE (undoManager().canUndo()); // copying keeps the history

    changeAsGesture (ParameterIds::dryLevel, 44.0f);
    ab().switchState();
    EXPECT_EQ (label(), "A");
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 33.0f);
    EXPECT_FALSE (undoManager().canUndo());
}

// A holds preset 5 and B preset 9, and the selection must follow each switch.
TEST_F (ABStateTest, EachSettingKeepsItsPresetRecord)
{
    presets().loadPreset (5);
    ab().switchState();
    presets().loadPreset (9);

    ab().switchState();
    EXPECT_EQ (presets().getSelectedPreset(), 5);
    ab().switchState();
    EXPECT_EQ (presets().getSelectedPreset(), 9);
}

TEST_F (ABStateTest, ListenersStayAttachedThroughReplacements)
{
    presets().loadPreset (7);
    processor.setStateInformation (saved().getData(), (int) saved().getSize());
    // The count is 1 after a preset load and a restore, so the load itself sends no notification.
    EXPECT_EQ (probe.guiNeedsUpdate, 1) << "a restore asks an open editor to re-read, as a switch does";
    ab().switchState();
    EXPECT_EQ (probe.guiNeedsUpdate, 2);
}

// The restored state has neither label nor parameters. Preset 22, copied to the other setting
// beforehand, must survive the restore, and preset 1 must come back with the second switch.
TEST_F (ABStateTest, RestoredTreeWithoutLabel)
{
    presets().loadPreset (22);
    ab().copyCurrentToOther();
    presets().loadPreset (1);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<pluginState><application/></pluginState>"), block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (ab().getCurrentState().isVoid());

    ab().switchState();
    EXPECT_EQ (presets().getSelectedPreset(), 22);
    EXPECT_TRUE (ab().getCurrentState().isVoid());
    // Switching must not create the missing label node.
    EXPECT_FALSE (processor.getApplicationTree().getChildWithName (StateIds::processorABState).isValid());

    ab().switchState();
    EXPECT_EQ (presets().getSelectedPreset(), 1);
    EXPECT_TRUE (ab().getCurrentState().isVoid());
    EXPECT_EQ (probe.guiNeedsUpdate, 3); // the restore and both switches
}

// A label that is neither A nor B becomes A, whereas a missing label stays missing, as the test
// above shows.
TEST_F (ABStateTest, ForeignLabelSwitchesToA)
{
    processor.getApplicationTree()
        .getChildWithName (StateIds::processorABState)
        .setProperty (StateIds::currentState, "X", nullptr);
    ab().switchState();
    EXPECT_EQ (label(), "A");
}
}
