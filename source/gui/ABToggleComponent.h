#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The header's A/B buttons and "Copy". A and B form a radio pair; turning on
// the one that is not live switches the settings. Message thread only.
class ABToggleComponent : public juce::Component
{
public:
    explicit ABToggleComponent (ReverbAudioProcessor& processor);

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    static constexpr int abRadioGroupId = 4711;

    void onABButtonClicked (juce::Button& button);

    ABStateManager& abStateManager;
    juce::TextButton buttonA;
    juce::TextButton buttonB;
    juce::TextButton copyButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABToggleComponent)
};
