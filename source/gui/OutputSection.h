#pragma once

#include "SliderComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The "Output" card: a title with an info button over one slider row for
// each of the four output levels and the stereo width. Owned by the editor; message thread only.
class OutputSection : public juce::Component
{
public:
    explicit OutputSection (juce::AudioProcessorValueTreeState& parameterState);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // One slot for the title, one per slider.
    static constexpr int rowSlots = 6;

    juce::Label titleLabel;
    juce::DrawableButton infoButton { "parameterInfoButton", juce::DrawableButton::ImageFitted };
    SliderComponent dryLevel;
    SliderComponent earlyLevel;
    SliderComponent earlySendLevel;
    SliderComponent lateLevel;
    SliderComponent stereoWidth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputSection)
};
