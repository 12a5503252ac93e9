#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A/B comparison: the live setting is the parameter state itself; this holds
// the other one and keeps the label ("A" or "B") of the live one in the
// application tree. Owned by the processor; used on the message thread.
class ABStateManager
{
public:
    // Keeps a reference to the processor's application tree member, so a tree
    // installed by a state restore is seen at once.
    ABStateManager (juce::AudioProcessorValueTreeState& parameterState, juce::ValueTree& applicationTree);

    // The stored setting becomes a copy of the live one; nothing else changes.
    void copyCurrentToOther();

    // Exchanges the live and the stored setting, flips the label and tells
    // listeners of the parameter tree to re-read it ("GuiNeedsUpdate").
    void switchState();

    // "A" or "B"; void when the application tree has no label.
    juce::var getCurrentState() const;

    // The stored setting, as saved with the plug-in state and restored from it.
    const juce::ValueTree& getOtherState() const noexcept { return otherState; }
    void setOtherState (juce::ValueTree newOtherState) { otherState = std::move (newOtherState); }

private:
    juce::AudioProcessorValueTreeState& parameterState;
    juce::ValueTree& applicationTree;
    juce::ValueTree otherState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABStateManager)
};
