/*
 * Checks CustomLookAndFeel by asking it for colours, fonts and layouts and by drawing with it into
 * images whose single pixels are then read. The test framework builds a fresh fixture, and so a
 * fresh look-and-feel, for each test; components borrow it, get a fixed size and are drawn at
 * scale 1, so pixel positions in the tests are plain component coordinates. Many drawings are also
 * written as enlarged PNGs for viewing, but the expectations read the unscaled, transparent image.
 * Expected numbers follow from the sizes set in the same test, so the two have to change together.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "GuiTestSupport.h"
#include "gui/CustomLookAndFeel.h"

namespace
{
// Written as literals rather than fetched from the look-and-feel, so that a changed palette fails
// the pixel tests.
const juce::Colour darkGrey (0xff303030);
const juce::Colour midGrey (0xff5e5e5e);
const juce::Colour lightGrey (0xffc6c6c6);
const juce::Colour red (0xffdc0000);

class LookAndFeelTest : public ::testing::Test
{
protected:
    // Components borrow this through setLookAndFeel; as a fixture member it outlives the locals of
    // a test body.
    CustomLookAndFeel lookAndFeel;

    // Draws the component at scale 1 and returns that image with its transparency intact, because
    // the tests read alpha 0 in the corners. The PNG gets a black backdrop and four times the
    // size, and its write result is not checked, so a failed write does not fail the test.
    juce::Image snapshot (juce::Component& component, const juce::String& artefactName)
    {
        auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        guitest::writePng (guitest::onBackdrop (image, juce::Colour (0xff000000), 4), artefactName);
        return image;
    }

    // The tooltip text as the look-and-feel lays it out, measured independently.
    static juce::TextLayout tooltipLayout (const juce::String& text)
    {
        // Font, justification and the 400-pixel limit have to match what the look-and-feel uses,
        // since the tooltip tests derive the expected sizes from this layout.
        juce::AttributedString s;
        s.setJustification (juce::Justification::centred);
        s.append (text, juce::Font (20.0f, juce::Font::bold));
        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (s, 400.0f);
        return layout;
    }
};

// A button's fill left of its text, clear of the outline.
juce::Colour buttonFill (const juce::Image& image)
{
    // Half way down a 34-pixel-high button, where the rounded corners have no effect. The position
    // suits the 55 x 34 button of the test below; another size or a longer text may put text or
    // outline here.
    return image.getPixelAt (8, 17);
}

// Long enough to need several lines at a width of 400, which the wrapping test asserts before it
// compares line counts.
const juce::String longTip = "The late reverberation's decay time: how long the tail takes to fall by sixty decibels "
                             "once the input stops, from a short bright room to a cathedral.";
}

TEST_F (LookAndFeelTest, ColourTable)
{
    struct Row
    {
        const char* name;
        int id;
        // The number the framework's id is expected to have, kept apart from the symbolic id so
        // that both can be compared.
        int idValue;
        juce::uint32 argb;
    };

    // The id appears twice in each row, by name and by number: if the framework renumbered a
    // colour, the first check in the loop would fail while the colour lookup by name could still
    // pass.
    const Row rows[] {
        { "window background", juce::ResizableWindow::backgroundColourId, 0x1005700, 0xff5e5e5e },
        { "window text", juce::DocumentWindow::textColourId, 0x1005701, 0xffffffff },
        { "button", juce::TextButton::buttonColourId, 0x1000100, 0xff303030 },
        { "button on", juce::TextButton::buttonOnColourId, 0x1000101, 0xff5e5e5e },
        { "combo box background", juce::ComboBox::backgroundColourId, 0x1000b00, 0xff303030 },
        { "popup background", juce::PopupMenu::backgroundColourId, 0x1000700, 0xff5e5e5e },
        { "popup highlight", juce::PopupMenu::highlightedBackgroundColourId, 0x1000900, 0xff303030 },
        { "slider thumb", juce::Slider::thumbColourId, 0x1001300, 0xffdc0000 },
        { "slider track", juce::Slider::trackColourId, 0x1001310, 0xffdc0000 },
        { "slider background", juce::Slider::backgroundColourId, 0x1001200, 0xffc6c6c6 },
        { "tooltip background", juce::TooltipWindow::backgroundColourId, 0x1001b00, 0xff5e5e5e },
        { "tooltip outline", juce::TooltipWindow::outlineColourId, 0x1001c10, 0xffc6c6c6 },
        { "text editor focused outline", juce::TextEditor::focusedOutlineColourId, 0x1000206, 0xffc6c6c6 },
        { "text editor background", juce::TextEditor::backgroundColourId, 0x1000200, 0xff5e5e5e },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (row.id, row.idValue) << row.name;
        EXPECT_EQ (lookAndFeel.findColour (row.id).getARGB(), row.argb) << row.name;
    }

    // Everything else keeps the dark scheme of the framework.
    juce::LookAndFeel_V4 framework;
    // Compared with a plain LookAndFeel_V4 instead of literals; these two ids are samples of the
    // colours that the table leaves out.
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::outlineColourId), framework.findColour (juce::ComboBox::outlineColourId));
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::textColourId), framework.findColour (juce::TooltipWindow::textColourId));
}

TEST_F (LookAndFeelTest, EveryDefaultSansSerifFontUsesTheEmbeddedTypefaceEvenAfterDestruction)
{
    // The fonts name no typeface and are not given the look-and-feel, so they show what default
    // fonts resolve to across the program. Plain, bold and italic must all end at the same face. A
    // failed ASSERT here leaves just the lambda, not the test.
    const auto check = [] (const char* when)
    {
        for (const auto& font : { juce::Font (13.0f), juce::Font (20.0f, juce::Font::bold), juce::Font (31.5f, juce::Font::italic) })
        {
            const auto typeface = font.getTypefacePtr();
            ASSERT_NE (typeface, nullptr) << when;
            EXPECT_EQ (typeface->getName(), "Open Sans Condensed") << when << ", height " << font.getHeight();
            EXPECT_EQ (typeface->getStyle(), "Bold") << when << ", height " << font.getHeight();
        }
    };

    check ("while installed");

    // A second look-and-feel (the next editor) installs its own copy; the
    // face stays when it goes.
    std::make_unique<CustomLookAndFeel>().reset();
    // The fixture's own look-and-feel is still alive at this point; the temporary one has been
    // built and destroyed in the statement above.
    check ("after another look-and-feel was destroyed");
}

TEST_F (LookAndFeelTest, FontSizes)
{
    // The button has neither text nor size: the height is passed to getTextButtonFont as an
    // argument, and with no text there is nothing to shrink for.
    juce::TextButton button;
    juce::ComboBox box;

    box.setSize (200, 36);
    // The size is capped at 20. A box 20 high gives 17, which is 0.85 of its height, whereas 0.85
    // of 36 would be 30.6 and meets the cap.
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 20.0f);
    box.setSize (200, 20);
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 17.0f);

    // 0.6 x 34 is 20.4, cut to 20; 0.6 x 20 is 12, below the cap.
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 34).getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 20.0f);
    EXPECT_FALSE (lookAndFeel.getPopupMenuFont().isBold());

    juce::Slider slider;
    // createSliderTextBox returns a new label that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::Label> valueBox (lookAndFeel.createSliderTextBox (slider));
    EXPECT_FLOAT_EQ (valueBox->getFont().getHeight(), 20.0f);
    EXPECT_FALSE (valueBox->getFont().isBold());
}

// The text-button font is min(20, 0.6 h) unless the framework would cut the
// text ("C..."): then it shrinks just enough for the word to fit.
TEST_F (LookAndFeelTest, TextButtonFontShrinksOnlyWhereTheTextWouldBeCut)
{
    struct Row
    {
        const char* name;
        const char* text;
        int width, height;
        bool shrinks;
    };
    // A taller button can leave less room for text. At 42 x 34 the indent is 2 + 34 / 4 = 10,
    // leaving 22 pixels; at 42 x 40 it is 12, leaving 18, so "Copy" has to shrink there. In the
    // last row the indents exceed the width, no font could fit, and the normal height is expected.
    const Row rows[] = {
        { "Copy at the default size", "Copy", 55, 34, false },
        { "Copy at the minimum size", "Copy", 42, 34, false },
        { "? at the minimum width", "?", 37, 34, false },
        { "Copy, 800 x 844 editor", "Copy", 42, 40, true },
        { "Copy, 830 x 4096 editor", "Copy", 43, 44, true },
        { "A, 800 x 4096 editor", "A", 42, 44, false },
        { "no room at all", "Copy", 4, 40, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::TextButton button (row.text);
        button.setSize (row.width, row.height);
        // The height before any shrinking: 20 for a button 34 high or higher, as 0.6 x 34 already
        // exceeds 20.
        const auto normalHeight = juce::jmin (20.0f, (float) row.height * 0.6f);
        const auto font = lookAndFeel.getTextButtonFont (button, row.height);

        if (! row.shrinks)
        {
            EXPECT_FLOAT_EQ (font.getHeight(), normalHeight);
            // The fit check below is for shrunk rows; the row without any room could not pass it.
            continue;
        }

        EXPECT_LT (font.getHeight(), normalHeight);
        // Together with the line above this allows heights from 18 up to, but not including, 20,
        // so a font that shrinks far more than it needs to fails too.
        EXPECT_GE (font.getHeight(), normalHeight - 2.0f);

        // The framework's indents for that font, and its minimum squeeze.
        const auto indent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + juce::jmin (row.width, row.height) / 4);
        // Text may be squeezed horizontally down to the default minimum scale before it is cut, so
        // the squeezed width is what has to fit. Shrinking also narrows the indent: at 42 x 40,
        // height 20 gives an indent of 12 and 18 pixels of room, height 19 gives 11 and 20 pixels.
        EXPECT_LT (font.getStringWidthFloat (row.text) * juce::Font::getDefaultMinimumHorizontalScaleFactor(),
                   (float) (row.width - 2 * indent));
    }
}

TEST_F (LookAndFeelTest, SliderLayoutPutsTheBoxRightAndInsetsTheRailByTheThumbRadius)
{
    struct Row
    {
        const char* name;
        int width, height;
        juce::Slider::TextEntryBoxPosition position;
        int boxWidth, boxHeight;
        juce::Rectangle<int> expectedBox, expectedRail;
    };

    // Row one traced: the box is 62 wide because 10 % of 456 is less, and 31 high from 80 % of 39;
    // it starts at 456 - 62 = 394 and is centred at y = 4. The thumb radius of 12 is taken off
    // both ends of the rail, leaving 394 - 24 = 370. In the low rows the box keeps its requested
    // 22 and sticks out above the slider, as in (16 - 22) / 2 = -3. The last row's rail would be
    // negative and is held at 0.
    const Row rows[] {
        { "a 500 x 78 row's slider", 456, 39, juce::Slider::TextBoxRight, 62, 22, { 394, 4, 62, 31 }, { 12, 0, 370, 39 } },
        { "wide and tall: box grows to 10 % and 80 %", 1000, 50, juce::Slider::TextBoxRight, 62, 22, { 900, 5, 100, 40 }, { 12, 0, 876, 50 } },
        { "box asked for on the left", 456, 39, juce::Slider::TextBoxLeft, 62, 22, { 394, 4, 62, 31 }, { 12, 0, 370, 39 } },
        { "low: thumb radius is half the height", 300, 16, juce::Slider::TextBoxRight, 62, 22, { 238, -3, 62, 22 }, { 8, 0, 222, 16 } },
        { "narrower than the box: no rail left", 60, 10, juce::Slider::TextBoxRight, 62, 22, { -2, -6, 62, 22 }, { 5, 0, 0, 10 } },
    };

    for (const auto& row : rows)
    {
        juce::Slider slider;
        slider.setLookAndFeel (&lookAndFeel);
        slider.setTextBoxStyle (row.position, false, row.boxWidth, row.boxHeight);
        slider.setSize (row.width, row.height);

        const auto layout = lookAndFeel.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, row.expectedBox) << row.name;
        EXPECT_EQ (layout.sliderBounds, row.expectedRail) << row.name;

        // The slider refers to the fixture's look-and-feel without owning it; it is detached
        // before it is destroyed.
        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelTest, TooltipOpensAwayFromTheNearerEdgesOfTheScreen)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    const juce::String tip = "Undo last change.";

    const auto layout = tooltipLayout (tip);
    // 28 and 12 are the total padding around the text. The sum is truncated, not rounded, and must
    // stay so for the exact comparisons below.
    const auto w = (int) (layout.getWidth() + 28.0f);
    const auto h = (int) (layout.getHeight() + 12.0f);

    struct Row
    {
        const char* name;
        juce::Point<int> mouse;
        juce::Point<int> expectedTopLeft;
    };

    // Right of the mouse the gap is 24, left of it 12, and above or below it 6. For (1500, 900)
    // the tip therefore ends at x = 1488 and y = 894. The row at (960, 540) pins the comparison
    // with the centre as strict: a mouse exactly there still opens to the right and below.
    const Row rows[] {
        { "upper left: right of and below the mouse", { 300, 200 }, { 324, 206 } },
        { "upper right: left of the mouse", { 1500, 200 }, { 1500 - 12 - w, 206 } },
        { "lower left: above the mouse", { 300, 900 }, { 324, 900 - 6 - h } },
        { "lower right: left of and above", { 1500, 900 }, { 1500 - 12 - w, 900 - 6 - h } },
        { "exactly at the centre counts as upper left", { 960, 540 }, { 984, 546 } },
        { "at the left edge of a second screen", { 1925, 10 }, { 1949, 16 } },
    };

    for (const auto& row : rows)
    {
        // A mouse beyond x = 1920 gets a second screen placed directly to the right. Its centre is
        // x = 2880, so 1925 lies in its left half and the tip opens to the right, at 1949.
        const auto area = row.mouse.x > 1920 ? screen.translated (1920, 0) : screen;
        const auto bounds = lookAndFeel.getTooltipBounds (tip, row.mouse, area);
        EXPECT_EQ (bounds, juce::Rectangle<int> (row.expectedTopLeft.x, row.expectedTopLeft.y, w, h)) << row.name;
    }

    // Near an edge the tip is pushed back inside the screen.
    EXPECT_EQ (lookAndFeel.getTooltipBounds (tip, { 1910, 1075 }, screen).getBottomRight(),
               juce::Point<int> (1910 - 12, 1075 - 6));
    // The mouse is in the right half of this 120-pixel-wide area, so the tip would end at 1898.
    // Being wider than 98 pixels it would start left of 1800, and is moved to the area's left
    // edge.
    EXPECT_EQ (lookAndFeel.getTooltipBounds (tip, { 1910, 20 }, { 1800, 0, 120, 200 }).getX(), 1800);
}

TEST_F (LookAndFeelTest, LongTooltipIsWrappedIntoBalancedLinesAtMost400Wide)
{
    const auto bounds = lookAndFeel.getTooltipBounds (longTip, { 100, 100 }, { 0, 0, 1920, 1080 });

    const auto balanced = tooltipLayout (longTip);
    // The same padding and truncation as in the placement test, applied here to a layout of
    // several lines.
    EXPECT_EQ (bounds.getWidth(), (int) (balanced.getWidth() + 28.0f));
    EXPECT_EQ (bounds.getHeight(), (int) (balanced.getHeight() + 12.0f));
    EXPECT_LE (bounds.getWidth(), 400 + 28);
    // With a single line, balanced and greedy layouts would not differ and the comparisons below
    // would say nothing.
    ASSERT_GE (balanced.getNumLines(), 2);

    // Balanced: narrower than greedy filling, last line close to the others.
    juce::AttributedString s;
    // Same text, font and width limit as the balanced layout, so the way lines are broken accounts
    // for the difference in width.
    s.append (longTip, juce::Font (20.0f, juce::Font::bold));
    juce::TextLayout greedy;
    greedy.createLayout (s, 400.0f);
    // Balancing may move words between lines but must not cost an extra line.
    EXPECT_EQ (balanced.getNumLines(), greedy.getNumLines());
    EXPECT_LT (balanced.getWidth(), greedy.getWidth());
}

TEST_F (LookAndFeelTest, SliderDrawsRailValueLineAndThumb)
{
    juce::Slider slider;
    slider.setLookAndFeel (&lookAndFeel);
    // The range has to be set before the value, because setValue clips to the current range and 50
    // lies outside a slider's default one.
    slider.setRange (0.0, 200.0, 0.1);
    slider.setTextValueSuffix (" ms");
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 62, 22);
    slider.setBounds (0, 0, 456, 39);
    slider.setValue (50.0, juce::dontSendNotification);

    // Rail from x = 12 to 382 at y = 19.5; the thumb centre at 25 %.
    const auto image = snapshot (slider, "slider.png");
    // 50 of 200 is a quarter of the 370-pixel rail: 12 + 92 = 104, with 92.5 truncated.
    const auto thumbX = 12 + (int) (0.25f * 370.0f);
    EXPECT_EQ (image.getPixelAt (40, 19), red) << "value line";
    // Probes 6 and 9 pixels above the centre line bracket the thumb's radius of 7.5: the first
    // must be red, the second empty. The rail is bracketed in the same way by y = 19 and y = 15.
    EXPECT_EQ (image.getPixelAt (thumbX, 19 - 6), red) << "thumb";
    EXPECT_EQ (image.getPixelAt (250, 19), lightGrey) << "rail";
    EXPECT_EQ (image.getPixelAt (250, 19 - 4).getAlpha(), 0) << "thin rail";
    EXPECT_EQ (image.getPixelAt (thumbX, 19 - 9).getAlpha(), 0) << "thumb is 15 across";

    slider.setValue (0.0, juce::dontSendNotification);
    const auto atMinimum = snapshot (slider, "slider_minimum.png");
    EXPECT_EQ (atMinimum.getPixelAt (12, 19), red) << "thumb at the left end";
    // The thumb centred on x = 12 reaches to about 19.5, so x = 25 is clear of it and shows the
    // bare rail.
    EXPECT_EQ (atMinimum.getPixelAt (25, 19), lightGrey) << "no value line at the minimum";

    slider.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, TextButtonIdleHoveredPressedToggled)
{
    juce::TextButton button ("A");
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 55, 34);

    const auto idle = snapshot (button, "button_idle.png");
    button.setState (juce::Button::buttonOver);
    const auto hovered = snapshot (button, "button_hovered.png");
    button.setState (juce::Button::buttonDown);
    const auto pressed = snapshot (button, "button_pressed.png");
    // The pressed state is undone first, so the next image shows the effect of the toggle alone.
    button.setState (juce::Button::buttonNormal);
    button.setToggleState (true, juce::dontSendNotification);
    const auto toggled = snapshot (button, "button_toggled.png");

    EXPECT_EQ (buttonFill (idle), darkGrey);
    // For a dark colour contrasting() moves towards white; the brightness check states that
    // direction separately.
    EXPECT_EQ (buttonFill (pressed), darkGrey.contrasting (0.2f));
    EXPECT_GT (buttonFill (pressed).getBrightness(), darkGrey.getBrightness());
    EXPECT_EQ (buttonFill (toggled), midGrey);

    // Hovering changes nothing at all.
    for (int y = 0; y < idle.getHeight(); ++y)
        for (int x = 0; x < idle.getWidth(); ++x)
            ASSERT_EQ (idle.getPixelAt (x, y), hovered.getPixelAt (x, y)) << x << ", " << y;

    // Corners of radius 10 leave the very corner empty.
    EXPECT_EQ (idle.getPixelAt (1, 1).getAlpha(), 0);

    // Connected on the left: only the two left corners are square.
    button.setToggleState (false, juce::dontSendNotification);
    // Square corners are filled up to the edge, so pixels one in from the left are opaque while
    // those one in from the right stay empty. The toggle was cleared first to get the idle fill
    // back.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    const auto connected = snapshot (button, "button_connected_left.png");
    EXPECT_EQ (connected.getPixelAt (1, 1), darkGrey);
    EXPECT_EQ (connected.getPixelAt (1, 32), darkGrey);
    EXPECT_EQ (connected.getPixelAt (53, 1).getAlpha(), 0);
    EXPECT_EQ (connected.getPixelAt (53, 32).getAlpha(), 0);

    // Disabled: half the alpha.
    button.setConnectedEdges (0);
    // The connected edges are reset above, which returns the button to its idle shape before it is
    // disabled.
    button.setEnabled (false);
    const auto disabled = snapshot (button, "button_disabled.png");
    EXPECT_NEAR (buttonFill (disabled).getAlpha(), 128, 2);
    // The image stores premultiplied colours, about 24 for a red of 48 at half alpha. Reading a
    // pixel back undoes that with some rounding, hence the tolerance of 2.
    EXPECT_NEAR (buttonFill (disabled).getRed(), darkGrey.getRed(), 2) << "same colour, premultiplied";

    button.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, ComboBoxLabelAndPopupHaveRoundedCorners)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.addItem ("Default (Medium Room)", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setJustificationType (juce::Justification::centred);
    box.setBounds (0, 0, 294, 36);
    const auto boxImage = snapshot (box, "combo_box.png");
    EXPECT_EQ (boxImage.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (boxImage.getPixelAt (1, 1).getAlpha(), 0);
    // Near the left edge at half height, away from the centred text.
    EXPECT_EQ (boxImage.getPixelAt (6, 18), darkGrey);
    EXPECT_GT (boxImage.getPixelAt (274, 21).getAlpha(), 0) << "arrow tip";
    box.setLookAndFeel (nullptr);

    juce::Label label ({}, "Decay");
    label.setLookAndFeel (&lookAndFeel);
    // A label has a transparent background by default; without this colour there would be no fill
    // whose corners could be checked.
    label.setColour (juce::Label::backgroundColourId, darkGrey);
    label.setBounds (0, 0, 120, 30);
    const auto labelImage = snapshot (label, "label.png");
    EXPECT_EQ (labelImage.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (labelImage.getPixelAt (3, 15), darkGrey);
    label.setLookAndFeel (nullptr);

    // The menu is painted by calling the drawing methods directly on a blank image, so no popup
    // window has to be opened.
    juce::Image menu (juce::Image::ARGB, 200, 120, true);
    {
        // The inner scope ends the graphics context before the image is read or written out.
        juce::Graphics g (menu);
        lookAndFeel.drawPopupMenuBackground (g, 200, 120);
        // The items are stacked by hand: highlighted from y = 10 to 38, ticked to 66, a separator
        // to 76, and an inactive one to 104. The pixel checks cover the highlighted item; the
        // others are there for the picture.
        lookAndFeel.drawPopupMenuItem (g, { 0, 10, 200, 28 }, false, true, true, false, false, "Large Room", {}, nullptr, nullptr);
        lookAndFeel.drawPopupMenuItem (g, { 0, 38, 200, 28 }, false, true, false, true, false, "Medium Room", {}, nullptr, nullptr);
        lookAndFeel.drawPopupMenuItem (g, { 0, 66, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        lookAndFeel.drawPopupMenuItem (g, { 0, 76, 200, 28 }, false, false, false, false, true, "Inactive", {}, nullptr, nullptr);
    }
    guitest::writePng (guitest::onBackdrop (menu, juce::Colours::black, 3), "popup_menu.png");
    EXPECT_EQ (menu.getPixelAt (0, 0).getAlpha(), 0) << "transparent corner";
    // y = 6 lies above the first item, so this is the bare menu background.
    EXPECT_EQ (menu.getPixelAt (100, 6), midGrey);
    EXPECT_EQ (menu.getPixelAt (3, 24), darkGrey) << "highlighted item";
    EXPECT_EQ (menu.getPixelAt (1, 11), midGrey) << "highlight has rounded corners";

    juce::Component window;
    // Made opaque first, so that the expectation below shows a change by the look-and-feel and not
    // the component's default.
    window.setOpaque (true);
    lookAndFeel.preparePopupMenuWindow (window);
    EXPECT_FALSE (window.isOpaque());
}

TEST_F (LookAndFeelTest, TextEditorUsesTheLookAndFeelsBackground)
{
    juce::TextEditor editor;
    // A colour set on the editor itself must be ignored by the background drawing; green would
    // show up if it were used.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::green);
    editor.setSize (100, 30);

    juce::Image image (juce::Image::ARGB, 100, 30, true);
    {
        juce::Graphics g (image);
        lookAndFeel.fillTextEditorBackground (g, 100, 30, editor);
    }
    EXPECT_EQ (image.getPixelAt (50, 15), midGrey);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    // A disabled editor has no outline.
    editor.setEnabled (false);
    // One image serves both outline checks: the disabled editor must leave it empty, then the
    // enabled one draws into it.
    juce::Image outline (juce::Image::ARGB, 100, 30, true);
    {
        juce::Graphics g (outline);
        lookAndFeel.drawTextEditorOutline (g, 100, 30, editor);
    }
    EXPECT_EQ (outline.getPixelAt (50, 0).getAlpha(), 0);

    editor.setEnabled (true);
    {
        juce::Graphics g (outline);
        lookAndFeel.drawTextEditorOutline (g, 100, 30, editor);
    }
    // The expected colour is asked of the editor, which was not given this look-and-feel. An exact
    // match in the very corner rules out a rounded frame.
    EXPECT_EQ (outline.getPixelAt (0, 0), editor.findColour (juce::TextEditor::outlineColourId)) << "unfocused: square 1-pixel frame";
}

TEST_F (LookAndFeelTest, TooltipDrawing)
{
    const juce::String tip = "Select a preset (overrides your current plugin settings).";

    // The short tip and the wrapped one go through the same checks, so the probes are relative to
    // the bounds where size matters.
    for (const auto& [text, name] : { std::pair { tip, "tooltip.png" }, std::pair { longTip, "tooltip_long.png" } })
    {
        const auto bounds = lookAndFeel.getTooltipBounds (text, { 100, 100 }, { 0, 0, 1920, 1080 });
        // The image is exactly as large as the computed bounds, so its border pixels are the
        // tooltip's own outline.
        juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight());
        }
        guitest::writePng (guitest::onBackdrop (image, juce::Colours::black, 2), name);

        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << name;
        EXPECT_EQ (image.getPixelAt (bounds.getWidth() / 2, 0), lightGrey) << name;
        // x = 3 is inside the outline but still within the padding left of the text.
        EXPECT_EQ (image.getPixelAt (3, bounds.getHeight() / 2), midGrey) << name;
    }
}
