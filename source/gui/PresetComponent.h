#pragma once

#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The header's preset chooser. Loads the chosen factory preset and re-reads
// the selected-preset record when an A/B switch says "GuiNeedsUpdate".
// Message thread only.
class PresetComponent : public juce::Component
    , public juce::ValueTree::Listener
{
public:
    PresetComponent (ReverbAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterState);
    ~PresetComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    juce::AudioProcessorValueTreeState& parameterState;
    PresetManager& presetManager;
    juce::ComboBox presetBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
