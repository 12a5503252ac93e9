#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The header's A/B buttons and "Copy". A and B form a radio pair; turning on
// the one that is not live switches the settings. The lit button follows the
// A/B label whenever the parameter tree says "GuiNeedsUpdate" (a switch or a
// state restore). Message thread only; a restore on a host thread of its own
// is followed on the message thread.
class ABToggleComponent : public juce::Component
    , private juce::ValueTree::Listener
    , private juce::AsyncUpdater
{
public:
    explicit ABToggleComponent (ReverbAudioProcessor& processor);
    ~ABToggleComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    static constexpr int abRadioGroupId = 4711;

    void onABButtonClicked (juce::Button& button);
    void showCurrentState();
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& parameterState;
    ABStateManager& abStateManager;
    juce::TextButton buttonA;
    juce::TextButton buttonB;
    juce::TextButton copyButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABToggleComponent)
};
