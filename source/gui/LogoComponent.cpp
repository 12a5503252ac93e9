/*
 * Draws the embedded logo, scaled in proportion and aligned left, within bounds reduced by 5
 * pixels; a logo that failed to load draws nothing.
 */
#include "LogoComponent.h"

#include "BinaryData.h"

LogoComponent::LogoComponent()
    : logo (juce::Drawable::createFromImageData (BinaryData::logo_svg, BinaryData::logo_svgSize))
{
}

void LogoComponent::paint (juce::Graphics& g)
{
    if (logo != nullptr && ! logoArea.isEmpty())
        logo->drawWithin (g, logoArea, juce::RectanglePlacement::xLeft, 1.0f);
}

void LogoComponent::resized()
{
    logoArea = getLocalBounds().reduced (5).toFloat();
}
