/*
 * Exercises the undo history of the processor: which actions add a step, which leave the history
 * alone and which empty it. The tests change parameters as gestures through the fixture, then ask
 * the undo manager what it holds. The table test reaches the other operations through function
 * pointers, so one loop can build history, run an operation and look at the result.
 */
#include "StateFixture.h"

namespace
{
class UndoTest : public ProcessorFixture
{
};

TEST_F (UndoTest, EachGestureIsOneStep)
{
    const auto dry = valueOf (ParameterIds::dryLevel);
    const auto wander = valueOf (ParameterIds::lateWander);

    // Both gestures are made before the first undo, so the steps must come back in reverse order.
    changeAsGesture (ParameterIds::dryLevel, 12.0f);
    changeAsGesture (ParameterIds::lateWander, 99.0f);

    undoManager().undo();
    EXPECT_EQ (valueOf (ParameterIds::lateWander), wander);
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 12.0f);

    undoManager().undo();
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), dry);
    EXPECT_FALSE (undoManager().canUndo());

    undoManager().redo();
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 12.0f);
    // After one redo the lateWander step is still waiting to be redone; a new gesture has to
    // discard it.
    changeAsGesture (ParameterIds::earlyLevel, 50.0f);
    EXPECT_FALSE (undoManager().canRedo());
}

TEST_F (UndoTest, OnlyParameterValuesAreRecorded)
{
    presets().loadPreset (4);
    ab().copyCurrentToOther();
    setEditorSize (1000, 700);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_FALSE (undoManager().canRedo());
}

void loadPreset (ReverbAudioProcessor& p) { p.getPresetManager().loadPreset (2); }
void loadNoPreset (ReverbAudioProcessor& p) { p.getPresetManager().loadPreset (-1); }
void switchAB (ReverbAudioProcessor& p) { p.getABStateManager().switchState(); }
void copyAB (ReverbAudioProcessor& p) { p.getABStateManager().copyCurrentToOther(); }

void save (ReverbAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
}

void saveAndRestore (ReverbAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

TEST_F (UndoTest, WhatClearsTheHistory)
{
    struct Row
    {
        const char* name;
        void (*operation) (ReverbAudioProcessor&);
        bool clears;
    };
    const Row rows[] = {
        { "preset load", loadPreset, true },
        { "ignored preset index", loadNoPreset, false },
        { "A/B switch", switchAB, true },
        { "A/B copy", copyAB, false },
        { "state save", save, false },
        { "state restore", saveAndRestore, true },
    };

    for (const auto& row : rows)
    {
        // The second gesture moves from 10 to 55, a real change whatever value the previous row
        // left, so there is history to lose.
        changeAsGesture (ParameterIds::stereoWidth, 10.0f);
        changeAsGesture (ParameterIds::stereoWidth, 55.0f);
        ASSERT_TRUE (undoManager().canUndo()) << row.name;
        row.operation (processor);
        EXPECT_EQ (undoManager().canUndo(), ! row.clears) << row.name;
    }
}
}
