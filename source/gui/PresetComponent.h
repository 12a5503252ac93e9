#pragma once

#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The header's preset chooser. Loads the chosen factory preset and re-reads
// the selected-preset record when an A/B switch or a state restore says
// "GuiNeedsUpdate". Message thread only, but a host may restore state on a
// thread of its own: the re-read then follows on the message thread.
class PresetComponent : public juce::Component
    , public juce::ValueTree::Listener
    , private juce::AsyncUpdater
{
public:
    PresetComponent (ReverbAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterState);
    ~PresetComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    void handleAsyncUpdate() override;
    void showSelectedPreset();

    juce::AudioProcessorValueTreeState& parameterState;
    PresetManager& presetManager;
    juce::ComboBox presetBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
