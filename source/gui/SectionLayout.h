#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// Drawing and layout shared by the three parameter sections and the header:
// a dark rounded card, a title row with its info button, then one slider row
// per row slot.
namespace SectionLayout
{
// The card leaves a 2-pixel margin so the window background shows between cards.
void paintCard (juce::Graphics& g, const juce::Component& card);

// Title and info button in the first of rowSlots equal rows, the given rows
// below it in display order; what is left at the bottom stays empty.
void layOut (const juce::Component& section,
             juce::Label& titleLabel,
             juce::Component& infoButton,
             std::initializer_list<juce::Component*> rowsInDisplayOrder,
             int rowSlots);
}
