/*
 * Gives the cards a common background and row grid. layOut works downwards, taking each row's
 * height from what remains, so nothing extends below the section.
 */
#include "SectionLayout.h"

#include <cmath>

namespace SectionLayout
{
void paintCard (juce::Graphics& g, const juce::Component& card)
{
    // The cards share the dark grey of the buttons and the combo box.
    g.setColour (card.findColour (juce::TextButton::buttonColourId));
    g.fillRoundedRectangle (card.getLocalBounds().reduced (2).toFloat(), 10.0f);
}

void layOut (const juce::Component& section,
             juce::Label& titleLabel,
             juce::Component& infoButton,
             std::initializer_list<juce::Component*> rowsInDisplayOrder,
             int rowSlots)
{
    const auto width = juce::jmax (0, section.getWidth() - 10);
    auto height = juce::jmax (0, section.getHeight());
    // rowSlots must be above zero, as it divides the height; 5 pixels are held back for the bottom
    // edge.
    const auto rowHeight = juce::jmax (0, (height - 5) / rowSlots);

    const auto titleHeight = juce::jmin (height, rowHeight);
    const auto titleWidth = (int) std::ceil (titleLabel.getFont().getStringWidthFloat (titleLabel.getText()));
    const auto labelWidth = juce::jmin (width, titleWidth + 10);
    titleLabel.setBounds (5, 0, labelWidth, titleHeight);
    // Subtracting half of the button's 24 pixels centres it on the title: a 78-pixel row puts it
    // at y = 27.
    infoButton.setBounds (5 + labelWidth, titleHeight / 2 - 12, 24, 24);

    auto y = titleHeight;
    height -= titleHeight;

    for (auto* row : rowsInDisplayOrder)
    {
        // Rows beyond the available slots shrink to whatever height is left, down to 0.
        const auto h = juce::jmin (rowHeight, height);
        row->setBounds (5, y, width, h);
        y += h;
        height -= h;
    }
}
}
