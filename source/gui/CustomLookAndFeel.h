/*
 * Declares the callbacks that JUCE widgets reach through getLookAndFeel() whenever they paint,
 * choose a font or lay themselves out. Nothing here is called directly by the sections; installing
 * the object on a component is enough, and its children inherit it. Some callbacks measure and
 * others draw, so a pair such as getTooltipBounds and drawTooltip has to agree on sizes. The
 * object must outlive its use by any component.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's appearance: grey-and-red palette, the embedded typeface for all
// text, rounded corners of 10 and a thin horizontal slider. Each editor owns one
// and installs it on itself, its direct children and its tooltip window;
// message thread only.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // SectionLayout::paintCard has its own literal 10.0f, so a new radius has to be set there too
    // for cards and widgets to match.
    static constexpr float cornerSize = 10.0f;

    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    // Button
    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    // TextEditor
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    // A text editor calls this after its children have painted, so the outline lies over the text,
    // while the background above goes beneath it.
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    // PopupMenu
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    // icon is null for an item without one, and textColourToUse is null unless the item carries
    // its own colour.
    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColourToUse) override;
    juce::Font getPopupMenuFont() override;
    void preparePopupMenuWindow (juce::Component& window) override;

    // ComboBox
    void drawComboBox (juce::Graphics& g,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    // Label
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    // Slider
    void drawLinearSlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float minSliderPos,
                           float maxSliderPos,
                           juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    // The slider takes ownership of the returned label.
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    // Width and height are those of the window already sized by getTooltipBounds, so text laid out
    // differently here could be cut off.
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    // Being static, it cannot read customFont. The colour is a parameter because a TextLayout
    // stores colours with its glyphs.
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    juce::Font customFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
