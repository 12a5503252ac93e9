/*
 * A panel that shows product, version, format, host and system as one block of text, with a logo
 * above it and, in a VST3, a second logo below. The constructor loads the drawings and builds the
 * text once. The areas paint draws the logos into are worked out in resized, so both logos stay
 * invisible until a layout has run.
 */
#include "AboutDialog.h"

#include "BinaryData.h"

namespace
{
bool runsAsVST3()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_VST3;
}
}

AboutDialog::AboutDialog()
{
    // The flags keep the cross in proportion but do not fit the button to the shape, because
    // resized sets its bounds.
    closeButton.setShape (getLookAndFeel().getCrossShape (1.0f), false, true, false);
    closeButton.onClick = [this]
    { setVisible (false); };
    addAndMakeVisible (closeButton);

    // The result is null if the data cannot be read as an image, which is why paint tests the
    // pointer before drawing.
    logo = juce::Drawable::createFromImageData (BinaryData::logo_svg, BinaryData::logo_svgSize);

    // Starting from a juce::String makes each + that follows join strings; two bare literals could
    // not be added.
    const auto text = juce::String (VELMORA_COMPANY_NAME)
                      + " Velmora is a free and open source mono/stereo to stereo reverb audio plugin built on a classic family of algorithmic reverberators. For more information and contact options, visit "
                      + VELMORA_COMPANY_WEBSITE + "\n\n"
                      + "Version: " + JucePlugin_VersionString + "\n"
                      + "Format: " + juce::AudioProcessor::getWrapperTypeDescription (juce::PluginHostType::getPluginLoadedAs()) + "\n"
                      + "Host: " + hostType.getHostDescription() + "\n"
                      + "OS: " + juce::SystemStats::getOperatingSystemName();

    aboutText.setText (text, juce::dontSendNotification);
    aboutText.setFont (juce::Font (22.0f));
    aboutText.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (aboutText);

    vstLogo = juce::Drawable::createFromImageData (BinaryData::VST_Compatible_Logo_Steinberg_with_TM_negative_svg,
                                                   BinaryData::VST_Compatible_Logo_Steinberg_with_TM_negative_svgSize);

    // Covers the sections while it is visible.
    setAlwaysOnTop (true);
}

void AboutDialog::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    // The dark grey of the cards and the light grey of the tooltip outline.
    g.setColour (findColour (juce::TextButton::buttonColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 10.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Half a pixel in, a line one pixel wide fills the outermost pixels instead of being cut in
    // half at the edge.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, width - 1.0f), juce::jmax (0.0f, height - 1.0f), 10.0f, 1.0f);

    // Outside VST3 the area stays empty and the logo is not drawn.
    if (vstLogo != nullptr && ! vstLogoArea.isEmpty())
        vstLogo->drawWithin (g, vstLogoArea, juce::RectanglePlacement::centred, 1.0f);

    if (logo != nullptr && ! logoArea.isEmpty())
        logo->drawWithin (g, logoArea, juce::RectanglePlacement::centred, 1.0f);
}

void AboutDialog::resized()
{
    // Leaves a margin of 2 on each side; the offsets of 2 below put it back.
    const auto width = juce::jmax (0, getWidth() - 4);
    const auto height = juce::jmax (0, getHeight() - 4);

    const auto stripHeight = juce::jmin (height, 35);
    const auto closeSide = juce::jmin (width, 35);
    // In a panel 400 wide the inner width is 396, so the cross sits at x 373 and is 15 by 15,
    // ending 10 short of the inner edge at 398.
    closeButton.setBounds (2 + width - closeSide + 10, 12, juce::jmax (0, closeSide - 20), juce::jmax (0, stripHeight - 20));

    const auto logoHeight = juce::jmin (height - stripHeight, 40);
    logoArea = juce::Rectangle<int> (7, 2 + stripHeight + 5, juce::jmax (0, width - 10), juce::jmax (0, logoHeight - 10)).toFloat();

    const auto y = 2 + stripHeight + logoHeight;
    // Each strip was capped at the height still left, so this cannot go below zero.
    auto restHeight = height - stripHeight - logoHeight;

    if (runsAsVST3())
    {
        // The VST logo takes its share from the bottom before the text gets the rest. In a panel
        // 300 high, restHeight is 221: the logo strip takes 150 and the text keeps 71, from y 77
        // to 148.
        const auto vstHeight = juce::jmin (restHeight, 150);
        vstLogoArea = juce::Rectangle<int> (7, y + restHeight - vstHeight + 5, juce::jmax (0, width - 10), juce::jmax (0, vstHeight - 10)).toFloat();
        restHeight -= vstHeight;
    }

    aboutText.setBounds (2, y, width, restHeight);
}
