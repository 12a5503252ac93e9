/*
 * Builds the early-reflections card from two SliderComponent rows, each tied to its parameter by
 * ID, and leaves painting and placement to SectionLayout. The constructor prepares the title and
 * info button, which layOut later measures and positions on each resize. The rows talk to the
 * parameter state themselves, so no value passes through this class.
 */
#include "EarlySection.h"

#include "BinaryData.h"
#include "ParameterIds.h"
#include "SectionLayout.h"

EarlySection::EarlySection (juce::AudioProcessorValueTreeState& parameterState)
    : earlyDamping (parameterState,
                    ParameterIds::earlyDamping,
                    BinaryData::parameter_damping_svg,
                    BinaryData::parameter_damping_svgSize,
                    "Damping determines the frequency at which higher frequencies of the early reflections are cut off. Higher values produce a brighter sound. Lower values produce a darker sound.")
    , earlyRoomSize (parameterState,
                     ParameterIds::earlyRoomSize,
                     BinaryData::parameter_room_size_svg,
                     BinaryData::parameter_room_size_svgSize,
                     "Room Size determines the size of the virtual room in which the early reflections appear. Higher values give the impression of a larger room.")
{
    titleLabel.setText ("Early Reflections", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (26.0f));
    addAndMakeVisible (titleLabel);

    if (auto infoIcon = juce::Drawable::createFromImageData (BinaryData::info_svg, BinaryData::info_svgSize))
        infoButton.setImages (infoIcon.get());
    infoButton.setTooltip ("Early reflections are produced by the dry signal bouncing off a wall and directly returning to the listener's ear.");
    addAndMakeVisible (infoButton);

    addAndMakeVisible (earlyDamping);
    addAndMakeVisible (earlyRoomSize);
}

void EarlySection::paint (juce::Graphics& g)
{
    SectionLayout::paintCard (g, *this);
}

void EarlySection::resized()
{
    // The list sets the display order, room size above damping, independently of member order. At
    // a height of 305 each slot gets (305 - 5) / 3 = 100 pixels: title at 0, room size at 100,
    // damping at 200.
    SectionLayout::layOut (*this, titleLabel, infoButton, { &earlyRoomSize, &earlyDamping }, rowSlots);
}
