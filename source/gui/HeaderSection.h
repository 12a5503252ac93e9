#pragma once

#include "ABToggleComponent.h"
#include "AboutDialog.h"
#include "LogoComponent.h"
#include "PluginProcessor.h"
#include "PresetComponent.h"
#include "UndoComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The strip across the top of the editor: logo, undo/redo, presets, A/B and
// "?". Owned by the editor; message thread only.
class HeaderSection : public juce::Component
{
public:
    // The about panel belongs to the editor; the header only shows it.
    HeaderSection (ReverbAudioProcessor& processor,
                   juce::AudioProcessorValueTreeState& parameterState,
                   AboutDialog* aboutDialog);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    LogoComponent logo;
    UndoComponent undoComponent;
    PresetComponent presetComponent;
    ABToggleComponent abToggleComponent;
    juce::TextButton aboutButton;
    AboutDialog* aboutDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderSection)
};
