#pragma once

#include "SliderComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The "Late Reverb" card: a title with an info button over one slider row for
// each of the late-reverberation settings. Owned by the editor; message thread only.
class LateSection : public juce::Component
{
public:
    explicit LateSection (juce::AudioProcessorValueTreeState& parameterState);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // One slot for the title, one per slider, one spare.
    static constexpr int rowSlots = 9;

    juce::Label titleLabel;
    juce::DrawableButton infoButton { "parameterInfoButton", juce::DrawableButton::ImageFitted };
    SliderComponent lateDamping;
    SliderComponent lateDiffusion;
    SliderComponent latePredelay;
    SliderComponent lateRoomSize;
    SliderComponent lateDecay;
    SliderComponent lateSpin;
    SliderComponent lateWander;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LateSection)
};
