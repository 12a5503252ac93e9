#pragma once

#include "SliderComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The "Early Reflections" card: a title with an info button over one slider row for
// each of the early-reflection settings. Owned by the editor; message thread only.
class EarlySection : public juce::Component
{
public:
    explicit EarlySection (juce::AudioProcessorValueTreeState& parameterState);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // One slot for the title, one per slider.
    static constexpr int rowSlots = 3;

    juce::Label titleLabel;
    juce::DrawableButton infoButton { "parameterInfoButton", juce::DrawableButton::ImageFitted };
    SliderComponent earlyDamping;
    SliderComponent earlyRoomSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EarlySection)
};
