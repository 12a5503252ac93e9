/*
 * Arranges the logo, undo, preset, A/B and about controls in one row and opens the about panel on
 * request. The undo, preset and A/B components work on the processor or parameter state by
 * themselves; this class only places them.
 */
#include "HeaderSection.h"

#include "SectionLayout.h"

HeaderSection::HeaderSection (ReverbAudioProcessor& processor,
                              juce::AudioProcessorValueTreeState& parameterState,
                              AboutDialog* dialog)
    : undoComponent (parameterState), presetComponent (processor, parameterState), abToggleComponent (processor), aboutDialog (dialog)
{
    addAndMakeVisible (logo);
    addAndMakeVisible (undoComponent);
    addAndMakeVisible (abToggleComponent);
    addAndMakeVisible (presetComponent);

    aboutButton.setButtonText ("?");
    aboutButton.setTooltip ("About this plugin.");
    // The pointer is followed only on a click, which matters because the editor constructs the
    // panel after this header.
    aboutButton.onClick = [this]
    {
        if (aboutDialog != nullptr)
            aboutDialog->setVisible (true);
    };
    addAndMakeVisible (aboutButton);
}

void HeaderSection::paint (juce::Graphics& g)
{
    SectionLayout::paintCard (g, *this);
}

void HeaderSection::resized()
{
    const auto width = juce::jmax (0, getWidth() - 4);
    const auto height = juce::jmax (0, getHeight() - 4);

    auto x = 2;
    auto widthLeft = width;

    // Columns as shares of the width; truncation leaves a few pixels free at the right.
    const std::pair<juce::Component*, float> columns[] = { { &logo, 0.34f },
                                                           { &undoComponent, 0.12f },
                                                           { &presetComponent, 0.30f },
                                                           { &abToggleComponent, 0.18f },
                                                           { &aboutButton, 0.06f } };

    for (const auto& [component, fraction] : columns)
    {
        // In a 1024-pixel editor the header is 1020 wide and width is 1016, giving columns of 345,
        // 121, 304, 182 and 60, or 1012 in total.
        const auto columnWidth = juce::jmin (widthLeft, (int) ((float) width * fraction));
        // Leaves 5 pixels free on both sides of each column and 7 above and below; the lower limit
        // of 0 stops tiny headers from producing negative sizes.
        component->setBounds (x + 5, 7, juce::jmax (0, columnWidth - 10), juce::jmax (0, height - 10));
        x += columnWidth;
        widthLeft -= columnWidth;
    }
}
