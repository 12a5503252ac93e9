#pragma once

#include "AboutDialog.h"
#include "CustomLookAndFeel.h"
#include "EarlySection.h"
#include "HeaderSection.h"
#include "LateSection.h"
#include "OutputSection.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's window: header, three parameter sections, the about panel and
// tooltips, resizable, remembering its size in the application tree. Created
// by the processor on request, any number of times; message thread only.
class ReverbAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int defaultWidth = 1024;
    static constexpr int defaultHeight = 768;
    static constexpr int minimumWidth = 800;
    static constexpr int minimumHeight = 600;
    static constexpr int maximumWidth = 4096;
    static constexpr int maximumHeight = 4096;

    ReverbAudioProcessorEditor (ReverbAudioProcessor& processor,
                                juce::AudioProcessorValueTreeState& parameterState,
                                juce::ValueTree& applicationState);
    ~ReverbAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ValueTree& applicationState;
    // Declared before every component that uses it, so it outlives them.
    CustomLookAndFeel customLookAndFeel;
    HeaderSection headerSection;
    OutputSection outputSection;
    EarlySection earlySection;
    LateSection lateSection;
    // Declared after the header, which only keeps its address.
    AboutDialog aboutDialog;
    juce::TooltipWindow tooltipWindow { nullptr, 300 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbAudioProcessorEditor)
};
