/*
 * Gives the plugin's widgets a common look: a grey palette with red sliders, rounded corners and
 * an embedded typeface. The constructor sets up the colours and the typeface; after that the
 * framework calls the overrides whenever a component is drawn or laid out. Sizes are worked out
 * afresh from the bounds of each call, and nothing is remembered between calls. Colours come from
 * this object's table or, where a component may carry its own, through that component. Tooltips
 * are measured and painted through the same text layout, so the window fits what is drawn in it.
 */
#include "CustomLookAndFeel.h"

#include <BinaryData.h>

namespace
{
// The first two hex digits are the alpha, so all five are opaque; fainter tones are made with
// withAlpha or withMultipliedAlpha at the point of drawing.
const juce::Colour darkGrey { 0xff303030 };
const juce::Colour midGrey { 0xff5e5e5e };
const juce::Colour lightGrey { 0xffc6c6c6 };
const juce::Colour red { 0xffdc0000 };
const juce::Colour white { 0xffffffff };

// The outline sits on the pixel centres of the outermost row and column.
juce::Rectangle<float> outlineBounds (int width, int height)
{
    // A 100 by 30 component gives 0.5, 0.5, 99, 29, so a line one pixel wide covers exactly 0 to
    // 100 and 0 to 30. The jmax keeps an empty component from producing a negative size.
    return { 0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1) };
}
}

CustomLookAndFeel::CustomLookAndFeel()
{
    // Has to come before the typeface is installed below, since that call takes the typeface out
    // of this font.
    customFont = juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansCondensedBold_ttf,
                                                                      (size_t) BinaryData::OpenSansCondensedBold_ttfSize));

    // Installed on the framework's default look-and-feel, not on this one: fonts
    // resolve their typeface through the default, so every font of the default
    // sans-serif family in the module, in any component, uses the embedded face.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (customFont.getTypefacePtr());

    // Unlike the typeface, these colours reach only components that use this look-and-feel. Ids
    // not listed, such as the popup menu's text and the combo box outline used further down, keep
    // what the base class set.
    setColour (juce::ResizableWindow::backgroundColourId, midGrey);
    setColour (juce::DocumentWindow::textColourId, white);
    setColour (juce::TextButton::buttonColourId, darkGrey);
    setColour (juce::TextButton::buttonOnColourId, midGrey);
    setColour (juce::ComboBox::backgroundColourId, darkGrey);
    setColour (juce::PopupMenu::backgroundColourId, midGrey);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, darkGrey);
    setColour (juce::Slider::thumbColourId, red);
    setColour (juce::Slider::trackColourId, red);
    setColour (juce::Slider::backgroundColourId, lightGrey);
    setColour (juce::TooltipWindow::backgroundColourId, midGrey);
    setColour (juce::TooltipWindow::outlineColourId, lightGrey);
    setColour (juce::TextEditor::focusedOutlineColourId, lightGrey);
    setColour (juce::TextEditor::backgroundColourId, midGrey);
}

// The default typeface stays installed: fonts created elsewhere may still use it.
CustomLookAndFeel::~CustomLookAndFeel() = default;

//==============================================================================
void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                              juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool /*shouldDrawButtonAsHighlighted*/,
                                              bool shouldDrawButtonAsDown)
{
    // Half a pixel in on each side, so that the outline drawn on these bounds is not cut off at
    // the button's edge.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    // The palette's greys have zero saturation, so the focus factor changes nothing on them and
    // shows only on a button with a real hue. Disabling halves the alpha, and the press contrast
    // is applied on top of both.
    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                          .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Hovering deliberately leaves the colour alone; only a press shows.
    if (shouldDrawButtonAsDown)
        baseColour = baseColour.contrasting (0.2f);

    // An edge that touches a neighbouring button must be flat, so that a row of connected buttons
    // reads as one bar.
    const auto flatOnLeft = button.isConnectedOnLeft();
    const auto flatOnRight = button.isConnectedOnRight();
    const auto flatOnTop = button.isConnectedOnTop();
    const auto flatOnBottom = button.isConnectedOnBottom();

    if (flatOnLeft || flatOnRight || flatOnTop || flatOnBottom)
    {
        juce::Path path;
        // The four flags are top left, top right, bottom left and bottom right, and a corner is
        // round only if neither of its edges is connected. A button joined on its right alone
        // keeps both left corners round and gets two square ones on the right.
        path.addRoundedRectangle (bounds.getX(),
                                  bounds.getY(),
                                  bounds.getWidth(),
                                  bounds.getHeight(),
                                  cornerSize,
                                  cornerSize,
                                  ! (flatOnLeft || flatOnTop),
                                  ! (flatOnRight || flatOnTop),
                                  ! (flatOnLeft || flatOnBottom),
                                  ! (flatOnRight || flatOnBottom));

        g.setColour (baseColour);
        g.fillPath (path);

        // The outline goes on after the fill, which would otherwise cover the inner half of the
        // line.
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.setColour (baseColour);
        g.fillRoundedRectangle (bounds, cornerSize);

        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
    }
}

juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // A button 30 high gets a font of 18; from a height of 34 up the cap of 20 applies.
    const juce::Font font (juce::jmin (20.0f, (float) buttonHeight * 0.6f));

    // The framework's button text sits between indents of up to 0.6 font heights
    // and is cut ("C...") when even squeezed to its minimum scale it is too wide.
    // That happens only in narrow, tall buttons ("Copy" in an editor about 800
    // wide and 844 or more high); there a slightly smaller font keeps the word
    // whole. If no font down to half the height fits, the normal one stays.
    const auto text = button.getButtonText().trim();
    // Integer halves, quarters and rounding here and in the lambda follow the framework's own text
    // placement. If they differ from it, the test below no longer predicts when the text is cut.
    const auto halfSide = juce::jmin (button.getHeight(), button.getWidth()) / 2;

    const auto fits = [&] (const juce::Font& f)
    {
        // The indents are recomputed for each candidate, so a smaller font can gain room at the
        // sides too. In an unconnected button 100 by 40, a font of 20 gives indents of 12 and
        // leaves 76 for the text; a connected side is capped at 7 instead.
        const auto indent = juce::roundToInt (f.getHeight() * 0.6f);
        const auto leftIndent = juce::jmin (indent, 2 + halfSide / (button.isConnectedOnLeft() ? 4 : 2));
        const auto rightIndent = juce::jmin (indent, 2 + halfSide / (button.isConnectedOnRight() ? 4 : 2));
        const auto textWidth = button.getWidth() - leftIndent - rightIndent;
        // Compares the width at the tightest squeeze the framework allows, not the natural width.
        // If that factor is 0.7, text 100 wide needs more than 70.
        return f.getStringWidthFloat (text) * juce::Font::getDefaultMinimumHorizontalScaleFactor() < (float) textWidth;
    };

    // Nearly all buttons should leave here, so the search below costs nothing for them.
    if (text.isEmpty() || fits (font))
        return font;

    // Goes down in half steps, so the first hit is the largest of the sizes that fit: from 20 the
    // candidates are 19.5, 19 and so on to 10. withHeight returns a copy, which leaves font intact
    // for the fallback.
    for (auto height = font.getHeight() - 0.5f; height >= font.getHeight() * 0.5f; height -= 0.5f)
        if (const auto smaller = font.withHeight (height); fits (smaller))
            return smaller;

    return font;
}

//==============================================================================
void CustomLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // Our own colour, not the editor's: the value boxes all look the same.
    g.setColour (findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);
}

void CustomLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Editors placed directly in an alert window, and disabled ones, get no outline here. Only the
    // immediate parent is looked at.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    // A read-only editor can hold the focus too, but it keeps the ordinary outline because typing
    // has no effect there.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRoundedRectangle (outlineBounds (width, height), cornerSize, 1.0f);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawRect (0, 0, width, height);
    }
}

//==============================================================================
void CustomLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);

    // withAlpha replaces the alpha instead of scaling it: 0x99 is 153 of 255, so the border is
    // drawn at 60 percent.
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (outlineBounds (width, height), cornerSize, 1.0f);
}

// As LookAndFeel_V4 draws it, except for the rounded highlight.
void CustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                           const juce::Rectangle<int>& area,
                                           bool isSeparator,
                                           bool isActive,
                                           bool isHighlighted,
                                           bool isTicked,
                                           bool hasSubMenu,
                                           const juce::String& text,
                                           const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon,
                                           const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Removes the rows above the line so that it lands in the middle: at a height of 11, five
        // rows go and the sixth is painted, with five left below.
        r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item may bring its own colour; a null pointer means it has none. The colour is used only
    // while the item is not highlighted.
    const auto textColour = textColourToUse == nullptr ? findColour (juce::PopupMenu::textColourId)
                                                       : *textColourToUse;

    auto r = area.reduced (1);

    // An inactive item under the pointer gets no highlight and stays at half alpha, so it does not
    // look clickable.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r.toFloat(), cornerSize);

        // This colour, or the one from the other branch, stays set for the tick, the arrow, the
        // text and the shortcut. A setColour added further down would change whatever is drawn
        // after it.
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is a twentieth of the width, at most 5: an item 60 wide loses 3 on each
    // side, and from 100 up it loses 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Leaves room around the letters. An item 28 high has 26 left after the reduction, which just
    // allows the full font of 20; one 15 high has 13 left and gets a font of 10.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // This column is cut off even when there is neither icon nor tick, so that the texts of plain
    // and ticked items line up. An item with an icon is moved a further half column to the right.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // Trims a fifth from each side, so a column 20 wide leaves 12 for the tick; the final true
        // keeps its proportions.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0).toFloat(), true));
    }

    if (hasSubMenu)
    {
        // Sized from the full menu font and not from the font reduced above, so the arrow does not
        // shrink with a low row.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();

        // Taking the strip off r before the text is drawn keeps a long text from running under the
        // arrow. The strip's left edge is where the arrow starts.
        const auto x = static_cast<float> (r.removeFromRight ((int) arrowH).getX());
        const auto halfH = static_cast<float> (r.getCentreY());

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);

        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy, so the item's own font is left alone; an item font of 20 gives a shortcut font
        // of 15.
        auto f2 = font;
        f2.setHeight (f2.getHeight() * 0.75f);
        f2.setHorizontalScale (0.95f);
        g.setFont (f2);

        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    // drawPopupMenuItem takes both the text size and the arrow size from here, so a change affects
    // the two together.
    return juce::Font (20.0f);
}

void CustomLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // Lets the area outside the rounded corners show through.
    window.setOpaque (false);
}

//==============================================================================
void CustomLookAndFeel::drawComboBox (juce::Graphics& g,
                                      int width,
                                      int height,
                                      bool,
                                      int,
                                      int,
                                      int,
                                      int,
                                      juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (outlineBounds (width, height), cornerSize, 1.0f);

    // The arrow lives in the last 30 pixels. In a box 150 by 30 it runs from 123, 13 down to 130,
    // 18 and back up to 137, 13.
    const auto zoneX = (float) (width - 30);
    const auto cy = (float) (height / 2);

    juce::Path path;
    path.startNewSubPath (zoneX + 3.0f, cy - 2.0f);
    path.lineTo (zoneX + 10.0f, cy + 3.0f);
    path.lineTo (zoneX + 17.0f, cy - 2.0f);

    // The alpha is set outright, so any transparency in the arrow colour itself is lost; disabled
    // boxes show it at 0.2.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Boxes 24 or more high reach the cap of 20; one 20 high gets 17.
    return juce::Font (juce::jmin (20.0f, (float) box.getHeight() * 0.85f));
}

//==============================================================================
void CustomLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Fill and outline share these bounds, so the background does not stick out behind the rounded
    // line. Slider value boxes are labels as well and are drawn here.
    const auto bounds = outlineBounds (label.getWidth(), label.getHeight());

    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);

    // While the label is being edited, its text editor shows the text; drawing it here too would
    // put the old text behind the new.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        // The line count is how many whole font heights fit: an area 50 high with a font of 20
        // allows 2. The jmax still grants one line when the area is lower than the font.
        g.drawFittedText (label.getText(),
                          textArea,
                          label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        // Both branches only choose the colour for the outline drawn at the end. A label that is
        // disabled while being edited takes neither, so its outline comes out in the background
        // colour still set from the fill.
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
}

//==============================================================================
// Every slider in the editor is horizontal with one value, so the style and
// the two-value positions are ignored.
void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g,
                                          int x,
                                          int y,
                                          int width,
                                          int height,
                                          float sliderPos,
                                          float /*minSliderPos*/,
                                          float /*maxSliderPos*/,
                                          juce::Slider::SliderStyle /*style*/,
                                          juce::Slider& slider)
{
    // The line is 2 thick from a height of 8 up and thinner below that, for example 1 at a height
    // of 4.
    const auto thickness = juce::jmin (2.0f, (float) height * 0.25f);
    const auto cy = (float) y + (float) height * 0.5f;
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The rail is drawn over the full width first, then the value line over its left part, then
    // the thumb over both; another order would hide the value or cut through the thumb.
    juce::Path rail;
    rail.startNewSubPath ((float) x, cy);
    rail.lineTo ((float) (x + width), cy);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (rail, stroke);

    juce::Path valueLine;
    valueLine.startNewSubPath ((float) x, cy);
    valueLine.lineTo (sliderPos, cy);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueLine, stroke);

    // Taken from the height of the whole slider, not the height passed in: 20 gives a thumb of 10,
    // and 30 or more gives 15. getSliderLayout insets the rail by getSliderThumbRadius, so check
    // that value too when changing this size.
    const auto diameter = (float) juce::jmin (15, (int) ((float) slider.getHeight() * 0.5f));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (sliderPos - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter);
}

juce::Label* CustomLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label and only its font is changed. The slider takes ownership of
    // the returned pointer, so it must not be kept or deleted here.
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    box->setFont (juce::Font (20.0f));
    return box;
}

juce::Slider::SliderLayout CustomLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto width = slider.getWidth();
    const auto height = slider.getHeight();

    // The value box grows with the slider and always sits at the right.
    const auto boxWidth = juce::jmax (slider.getTextBoxWidth(), (int) ((float) width * 0.1f));
    // The slider's own text box size is a minimum. In a slider 400 by 30 with a text box set to 60
    // by 20, the box becomes 60 by 24 and sits at 340, 3; at a width of 800 it would grow to 80.
    const auto boxHeight = juce::jmax (slider.getTextBoxHeight(), (int) ((float) height * 0.8f));

    juce::Slider::SliderLayout layout;
    layout.textBoxBounds = { width - boxWidth, (height - boxHeight) / 2, boxWidth, boxHeight };

    // Inset by the thumb radius so the thumb stays inside at both ends.
    const auto thumbRadius = getSliderThumbRadius (slider);
    // The inner jmin holds this at zero when the box is wider than the slider. With 340 left and a
    // thumb radius of 7, the rail starts at 7 and is 326 long.
    const auto railWidth = width - juce::jmin (width, boxWidth);
    layout.sliderBounds = { thumbRadius, 0, juce::jmax (0, railWidth - 2 * thumbRadius), juce::jmax (0, height) };

    return layout;
}

//==============================================================================
juce::Rectangle<int> CustomLookAndFeel::getTooltipBounds (const juce::String& tipText,
                                                          juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    // Only the size is used here, so the colour does not matter; drawTooltip lays the text out
    // again with the real one.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);

    // The text is centred when drawn, so the extra 28 and 12 become margins of about 14 at the
    // sides and 6 above and below.
    const auto w = (int) (layout.getWidth() + 28.0f);
    const auto h = (int) (layout.getHeight() + 12.0f);

    // Opens away from the nearer screen edges so it never covers the pointer.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    // With the pointer at 700 in a parent 800 high, a tip 40 high starts at 654 and ends at 694, 6
    // above the pointer. In the upper half it starts 6 below instead.
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;

    // Moves the tip back inside the parent area when the chosen side has too little room.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void CustomLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (outlineBounds (width, height), cornerSize, 1.0f);

    // The same text gives the same line breaks as in getTooltipBounds, so it fits the window sized
    // there.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<int> (width, height).toFloat());
}

juce::TextLayout CustomLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    // Font and wrapping width belong here and not in the callers: if measuring and painting used
    // different values, the text would no longer match its window.
    constexpr float fontHeight = 20.0f;
    constexpr float maxWidth = 400.0f;

    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.setWordWrap (juce::AttributedString::byWord);
    string.append (text, juce::Font (fontHeight, juce::Font::bold), colour);

    juce::TextLayout layout;
    // Evens out the line lengths instead of filling each line to 400, so a wrapped tip can be
    // narrower than the limit and does not end in one stray word.
    layout.createLayoutWithBalancedLineLengths (string, maxWidth);
    return layout;
}
