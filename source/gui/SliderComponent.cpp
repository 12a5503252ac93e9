#include "SliderComponent.h"

#include "BinaryData.h"

#include <cmath>

SliderComponent::SliderComponent (juce::AudioProcessorValueTreeState& parameterState,
                                  const juce::String& parameterID,
                                  const void* iconData,
                                  int iconDataSize,
                                  const juce::String& infoText)
    : sliderAttachment (parameterState, parameterID, slider)
{
    auto* parameter = parameterState.getParameter (parameterID);
    jassert (parameter != nullptr);

    // Lets the section and tests find the row by its parameter.
    setComponentID (parameterID);

    slider.setTextValueSuffix (parameter->getLabel());
    // The look-and-feel grows the box with the slider; this is its minimum.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 62, 22);
    addAndMakeVisible (slider);

    nameLabel.setText (parameter->getName (40), juce::dontSendNotification);
    nameLabel.setFont (juce::Font (20.0f));
    addAndMakeVisible (nameLabel);

    if (auto infoIcon = juce::Drawable::createFromImageData (BinaryData::info_svg, BinaryData::info_svgSize))
        infoButton.setImages (infoIcon.get());
    infoButton.setTooltip (infoText);
    addAndMakeVisible (infoButton);

    icon = juce::Drawable::createFromImageData (iconData, (size_t) iconDataSize);
    if (icon != nullptr)
    {
        addAndMakeVisible (*icon);
        iconOrigin = icon->getPosition();
    }
}

void SliderComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    const auto iconWidth = juce::jmin (width, (int) ((float) height * 0.5f));
    const auto restWidth = width - iconWidth;

    if (icon != nullptr && iconWidth - 10 > 0 && height - 10 > 0)
    {
        // A drawable draws itself relative to where it first placed itself; with
        // its bounds at (0, 0) the fit is made for its drawing moved by that
        // origin, so the icon lands centred in the area, not off by the origin.
        const juce::Rectangle<float> area (5.0f, 5.0f, (float) (iconWidth - 10), (float) (height - 10));
        icon->setTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                .getTransformToFit (icon->getDrawableBounds() - iconOrigin.toFloat(), area));
        icon->setBounds (0, 0, iconWidth, height);
    }

    const auto topHeight = height / 2;

    const auto textWidth = (int) std::ceil (nameLabel.getFont().getStringWidthFloat (nameLabel.getText()));
    // Leaves room for the info button when the icon column grows in very tall rows.
    const auto labelWidth = juce::jmin (juce::jmax (0, restWidth - 24), textWidth + 10);
    nameLabel.setBounds (iconWidth, 0, labelWidth, topHeight);

    infoButton.setBounds (iconWidth + labelWidth, topHeight / 2 - 12, 24, 24);

    slider.setBounds (iconWidth, topHeight, restWidth - juce::jmin (restWidth, 5), height - topHeight);
}
