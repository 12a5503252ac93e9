#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The factory preset list and the selected-preset record kept inside the
// parameter tree, so the record travels with saved state and A/B switching.
// Owned by the processor; built during its construction, then driven by the
// editor's preset chooser on the message thread.
class PresetManager
{
public:
    struct Preset
    {
        juce::String name;
        juce::ValueTree state; // invalid when the embedded XML did not parse
    };

    explicit PresetManager (juce::AudioProcessorValueTreeState& parameterState);

    // Replaces all parameter values with the entry's and records its index.
    // Out-of-range indices (an empty chooser gives -1) are ignored.
    void loadPreset (int index);

    // Index of the last preset loaded; -1 when the record names no entry
    // (a hand-edited or foreign project), so a chooser selects nothing.
    int getSelectedPreset() const;

    int getNumPresets() const noexcept { return (int) presets.size(); }
    juce::String getPresetName (int index) const;

private:
    juce::AudioProcessorValueTreeState& parameterState;
    std::vector<Preset> presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
