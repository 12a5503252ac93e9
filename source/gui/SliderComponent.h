#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// One row of a parameter section: icon, parameter name with an info button,
// and a horizontal slider with an editable value box, bound to one parameter.
// Owned by its section; message thread only.
class SliderComponent : public juce::Component
{
public:
    SliderComponent (juce::AudioProcessorValueTreeState& parameterState,
                     const juce::String& parameterID,
                     const void* iconData,
                     int iconDataSize,
                     const juce::String& infoText);

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    std::unique_ptr<juce::Drawable> icon;
    // Where the drawable first placed itself: its drawing stays offset by this
    // after its bounds are moved to the icon column.
    juce::Point<int> iconOrigin;
    juce::Label nameLabel;
    juce::DrawableButton infoButton { "parameterInfoButton", juce::DrawableButton::ImageFitted };
    juce::Slider slider;
    // Declared last: detaches the slider from the parameter before the slider goes.
    juce::AudioProcessorValueTreeState::SliderAttachment sliderAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderComponent)
};
