/*
 * Pins the reverb editor's layout to the pixel, then checks more generally that it stays usable
 * over a wide range of sizes. Tests open an editor through the fixture, set its size, look up
 * components by type or parameter id, and compare their bounds with tables of expected rectangles.
 * Bounds are relative to the parent, so a table is written in the coordinates of the component
 * that holds its subjects. One test judges icons by comparing rendered pixels, and the last walks
 * the component tree recursively. The wrapper type is a global, so tests that depend on it set it
 * before opening the editor.
 */
#include "EditorTestSupport.h"

#include "BinaryData.h"
#include "ParameterIds.h"

#include <cmath>

namespace
{
using namespace editortest;
using juce::Rectangle;

// The box around every pixel that is drawn light (the icons' light grey).
Rectangle<int> inkBounds (const juce::Image& image)
{
    // Stays empty when no pixel is light enough, so a missing icon shows up as a failed centre or
    // width check. The first light pixel starts the box and later ones stretch it.
    Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                ink = ink.isEmpty() ? Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink;
}

// Adds sizing to the shared fixture. Table tests open an editor per row and close it at the end of
// the loop body, so references found in one row must not be kept for the next.
class EditorLayout : public EditorFixture
{
protected:
    ReverbAudioProcessorEditor& openAt (int width, int height)
    {
        auto& e = openEditor();
        e.setSize (width, height);
        return e;
    }
};

// Runs the about panel as it would inside the VST3 module.
struct ScopedWrapperType
{
    // The initialiser stores the old global value before the body overwrites it. Any wrapper type
    // can be passed, not just VST3.
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
        : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early
    // and would otherwise leak the changed wrapper type into later tests.
    ~ScopedWrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    juce::AudioProcessor::WrapperType previous;
};

struct EditorSizeRow
{
    const char* name;
    int width, height;
    Rectangle<int> header, output, early, late, about;
};

// The numbers follow from a 2 pixel border. At 1024x768 the inside is 1020x764; below the 50 pixel
// header 714 remain, of which output takes two thirds (476) and early one third (238), while late
// has the full 714 in the right half. The about panel is half the inner width (510) and three
// quarters of the inner height (573), centred over the sections.
const EditorSizeRow editorSizes[] = {
    { "default", 1024, 768, { 2, 2, 1020, 50 }, { 2, 52, 510, 476 }, { 2, 528, 510, 238 }, { 512, 52, 510, 714 }, { 257, 98, 510, 573 } },
    { "minimum", 800, 600, { 2, 2, 796, 50 }, { 2, 52, 398, 364 }, { 2, 416, 398, 182 }, { 400, 52, 398, 546 }, { 201, 77, 398, 447 } },
    { "larger", 1200, 900, { 2, 2, 1196, 59 }, { 2, 61, 598, 558 }, { 2, 619, 598, 279 }, { 600, 61, 598, 837 }, { 301, 114, 598, 672 } },
};

TEST_F (EditorLayout, ChildrenAtTheWorkedSizes)
{
    for (const auto& row : editorSizes)
    {
        auto& e = openAt (row.width, row.height);
        SCOPED_TRACE (row.name);
        EXPECT_EQ (rect (findOne<HeaderSection> (e).getBounds()), rect (row.header));
        EXPECT_EQ (rect (findOne<OutputSection> (e).getBounds()), rect (row.output));
        EXPECT_EQ (rect (findOne<EarlySection> (e).getBounds()), rect (row.early));
        EXPECT_EQ (rect (findOne<LateSection> (e).getBounds()), rect (row.late));
        EXPECT_EQ (rect (findOne<AboutDialog> (e).getBounds()), rect (row.about));
        closeEditor();
    }
}

// The expected heights equal (editor height - 4) / 15, rounded down and held between 50 and 60.
// For example 784 gives 780 / 15 = 52, 903 gives 899 / 15 = 59, and 904 gives exactly 60. The rows
// 903 and 904 sit on either side of the upper limit.
TEST_F (EditorLayout, HeaderHeightFollowsTheEditorHeight)
{
    struct Row
    {
        int editorHeight, headerHeight;
    };
    // 50 up to H/15 = 50, one pixel per 15 above, 60 from 904 on.
    const Row rows[] = { { 600, 50 }, { 768, 50 }, { 784, 52 }, { 900, 59 }, { 903, 59 }, { 904, 60 }, { 4096, 60 } };

    // One editor is resized through all the rows, so this also shows that the header follows later
    // size changes and not just the first layout.
    auto& e = openEditor();
    for (const auto& row : rows)
    {
        e.setSize (1024, row.editorHeight);
        EXPECT_EQ (findOne<HeaderSection> (e).getHeight(), row.headerHeight) << "editor height " << row.editorHeight;
    }
}

struct SectionRowsRow
{
    const char* name;
    int editorWidth, editorHeight;
    // Holds an instance of the section() template below, so that rows for different section types
    // can share one table and one loop.
    std::function<juce::Component&(juce::Component&)> section;
    int contentWidth, rowHeight;
    std::vector<const char*> displayOrder;
};

template <typename Section>
juce::Component& section (juce::Component& editor)
{
    return findOne<Section> (editor);
}

// Parameter ids from top to bottom as the rows must appear. The loop derives each expected y from
// the position in these lists, so swapping two entries changes what the test demands.
const std::vector<const char*> outputOrder { ParameterIds::dryLevel, ParameterIds::earlyLevel, ParameterIds::earlySendLevel, ParameterIds::lateLevel, ParameterIds::stereoWidth };
const std::vector<const char*> earlyOrder { ParameterIds::earlyRoomSize, ParameterIds::earlyDamping };
const std::vector<const char*> lateOrder { ParameterIds::lateRoomSize, ParameterIds::lateDecay, ParameterIds::latePredelay, ParameterIds::lateDamping, ParameterIds::lateDiffusion, ParameterIds::lateSpin, ParameterIds::lateWander };

// The expected row heights equal (section height - 5) divided by the number of slots, rounded
// down. Output at 1024x768 has a title and five rows: 471 / 6 = 78. Early has three slots: 233 / 3
// = 77. Late matches nine slots, one more than its title and seven rows: 709 / 9 = 78. The content
// width is the section width less 5 on either side, 510 - 10 = 500.
TEST_F (EditorLayout, SectionRowsInDisplayOrder)
{
    const SectionRowsRow rows[] = {
        { "output 1024x768", 1024, 768, section<OutputSection>, 500, 78, outputOrder },
        { "early 1024x768", 1024, 768, section<EarlySection>, 500, 77, earlyOrder },
        { "late 1024x768", 1024, 768, section<LateSection>, 500, 78, lateOrder },
        { "output 800x600", 800, 600, section<OutputSection>, 388, 59, outputOrder },
        { "early 800x600", 800, 600, section<EarlySection>, 388, 59, earlyOrder },
        { "late 800x600", 800, 600, section<LateSection>, 388, 60, lateOrder },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& s = row.section (openAt (row.editorWidth, row.editorHeight));

        auto y = row.rowHeight; // the title takes the first row slot
        for (auto* id : row.displayOrder)
        {
            EXPECT_EQ (rect (sliderRow (s, id).getBounds()), rect ({ 5, y, row.contentWidth, row.rowHeight })) << id;
            y += row.rowHeight;
        }

        // The slider rows contain labels of their own, so the predicate accepts only a direct
        // child of the section, which leaves the title. The info button below is picked out the
        // same way.
        auto& title = findOne<juce::Label> (s, [&] (juce::Label& l)
                                            { return l.getParentComponent() == &s; });
        // The width is measured from the font in use rather than written as a number, because it
        // depends on the font. Rounding up keeps the last fraction of a pixel, and the extra 10
        // matches JUCE's default label border of 5 on each side.
        const auto titleWidth = (int) std::ceil (title.getFont().getStringWidthFloat (title.getText())) + 10;
        EXPECT_EQ (rect (title.getBounds()), rect ({ 5, 0, titleWidth, row.rowHeight }));
        EXPECT_EQ (title.getFont().getHeight(), 26.0f);

        auto& info = findOne<juce::DrawableButton> (s, [&] (juce::DrawableButton& b)
                                                    { return b.getParentComponent() == &s; });
        EXPECT_EQ (info.getName(), "parameterInfoButton");
        // The 24 pixel button starts where the title ends and is centred in the slot by integer
        // division: a 78 pixel row gives 39 - 12 = 27, a 59 pixel row 29 - 12 = 17.
        EXPECT_EQ (rect (info.getBounds()), rect ({ 5 + titleWidth, row.rowHeight / 2 - 12, 24, 24 }));
        closeEditor();
    }
}

// Neighbouring columns are 10 pixels apart: at 1024 the logo ends at 7 + 335 = 342 and undo starts
// at 352. The height of 36 is the 50 pixel header less 7 above and below.
TEST_F (EditorLayout, HeaderColumns)
{
    struct Row
    {
        const char* name;
        int editorWidth;
        Rectangle<int> logo, undo, presets, ab, about;
    };
    const Row rows[] = {
        { "default", 1024, { 7, 7, 335, 36 }, { 352, 7, 111, 36 }, { 473, 7, 294, 36 }, { 777, 7, 172, 36 }, { 959, 7, 50, 36 } },
        { "minimum", 800, { 7, 7, 259, 36 }, { 276, 7, 85, 36 }, { 371, 7, 227, 36 }, { 608, 7, 132, 36 }, { 750, 7, 37, 36 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The height stays at 768 for both widths; the header is 50 pixels high there as it is at
        // 600, so only the column widths differ between the rows.
        auto& header = findOne<HeaderSection> (openAt (row.editorWidth, 768));
        EXPECT_EQ (rect (findOne<LogoComponent> (header).getBounds()), rect (row.logo));
        EXPECT_EQ (rect (findOne<UndoComponent> (header).getBounds()), rect (row.undo));
        EXPECT_EQ (rect (findOne<PresetComponent> (header).getBounds()), rect (row.presets));
        EXPECT_EQ (rect (findOne<ABToggleComponent> (header).getBounds()), rect (row.ab));
        EXPECT_EQ (rect (textButton (header, "?").getBounds()), rect (row.about));
        closeEditor();
    }
}

// These bounds are local to the small components inside the header, not to the header itself. Undo
// and redo share 111 pixels with a margin of 1 and a gap of 2: 1 + 53 = 54, redo starts at 56 and
// ends at 110.
TEST_F (EditorLayout, HeaderComponentsAtTheDefaultSize)
{
    auto& header = findOne<HeaderSection> (openEditor());

    EXPECT_EQ (rect (namedButton (header, "undo").getBounds()), rect ({ 1, 1, 53, 34 }));
    EXPECT_EQ (rect (namedButton (header, "redo").getBounds()), rect ({ 56, 1, 54, 34 }));
    EXPECT_EQ (rect (findOne<juce::ComboBox> (header).getBounds()), rect ({ 0, 0, 294, 36 }));
    EXPECT_EQ (rect (namedButton (header, "A").getBounds()), rect ({ 1, 1, 55, 34 }));
    EXPECT_EQ (rect (namedButton (header, "B").getBounds()), rect ({ 58, 1, 55, 34 }));
    EXPECT_EQ (rect (textButton (header, "Copy").getBounds()), rect ({ 115, 1, 55, 34 }));
}

TEST_F (EditorLayout, SliderRowOf500By78)
{
    auto& row = sliderRow (openEditor(), ParameterIds::earlySendLevel);
    // Stops here if the row has another size, since the fixed numbers below hold only for 500x78.
    // The origin is dropped because the row's place in its section is tested elsewhere.
    ASSERT_EQ (rect (row.getBounds().withZeroOrigin()), rect ({ 0, 0, 500, 78 }));

    // The icon is drawn fitted, centred, into (5, 5, 29, 68): found by its ink.
    auto& icon = findOne<juce::Drawable> (row, [&] (juce::Drawable& d)
                                          { return d.getParentComponent() == &row; });
    // The icon column is half the row height wide, 78 / 2 = 39. Taking 5 pixels off all sides
    // gives the 29x68 area in which the ink is expected.
    EXPECT_EQ (rect (icon.getBounds()), rect ({ 0, 0, 39, 78 }));
    // Only the icon column is rendered, so that light text from the name label cannot widen the
    // ink box. The tolerance of one pixel below allows for antialiased edges and whole-pixel
    // centres.
    const auto ink = inkBounds (row.createComponentSnapshot ({ 0, 0, 39, 78 }, true, 1.0f));
    EXPECT_NEAR (ink.getCentreX(), 5.0f + 29.0f / 2.0f, 1.0f) << rect (ink);
    EXPECT_NEAR (ink.getCentreY(), 5.0f + 68.0f / 2.0f, 1.0f) << rect (ink);
    EXPECT_NEAR (ink.getWidth(), 29, 1) << "the level ramp is wider than high, so it spans the width";

    auto& name = findOne<juce::Label> (row, [&] (juce::Label& l)
                                       { return l.getParentComponent() == &row; });
    EXPECT_EQ (name.getText(), "Early Reflections Send Level");
    EXPECT_EQ (name.getFont().getHeight(), 20.0f);
    const auto nameWidth = (int) std::ceil (name.getFont().getStringWidthFloat (name.getText())) + 10;
    EXPECT_EQ (rect (name.getBounds()), rect ({ 39, 0, nameWidth, 39 }));

    auto& info = findOne<juce::DrawableButton> (row);
    EXPECT_EQ (info.getName(), "parameterInfoButton");
    EXPECT_EQ (rect (info.getBounds()), rect ({ 39 + nameWidth, 7, 24, 24 }));

    auto& s = findOne<juce::Slider> (row);
    // The slider takes the lower half of the row, from the icon column to 5 pixels before the
    // right edge: 500 - 39 - 5 = 456. Its value box ends flush with it, 394 + 62 = 456.
    EXPECT_EQ (rect (s.getBounds()), rect ({ 39, 39, 456, 39 }));
    EXPECT_EQ (rect (valueBox (s).getBounds()), rect ({ 394, 4, 62, 31 }));
    // The track keeps 12 pixels free on both sides: it starts at 12 and ends at 382, 12 before the
    // value box at 394.
    EXPECT_EQ (rect (s.getLookAndFeel().getSliderLayout (s).sliderBounds), rect ({ 12, 0, 370, 39 }));
}

// Each row's icon column, at one common row size, against every parameter icon
// drawn straight from its resource the same way: the closest must be the row's own.
TEST_F (EditorLayout, EachRowShowsItsParameterIcon)
{
    struct Icon
    {
        const char* name;
        const char* data;
        int size;
    };
    const Icon icons[] = {
        { "damping", BinaryData::parameter_damping_svg, BinaryData::parameter_damping_svgSize },
        { "decay", BinaryData::parameter_decay_svg, BinaryData::parameter_decay_svgSize },
        { "diffusion", BinaryData::parameter_diffusion_svg, BinaryData::parameter_diffusion_svgSize },
        { "level", BinaryData::parameter_level_svg, BinaryData::parameter_level_svgSize },
        { "predelay", BinaryData::parameter_predelay_svg, BinaryData::parameter_predelay_svgSize },
        { "room size", BinaryData::parameter_room_size_svg, BinaryData::parameter_room_size_svgSize },
        { "spin", BinaryData::parameter_spin_svg, BinaryData::parameter_spin_svgSize },
        { "stereo", BinaryData::parameter_stereo_svg, BinaryData::parameter_stereo_svgSize },
        { "wander", BinaryData::parameter_wander_svg, BinaryData::parameter_wander_svgSize },
    };
    struct Row
    {
        const char* id;
        const char* icon;
    };
    const Row rows[] = {
        { ParameterIds::dryLevel, "level" },
        { ParameterIds::earlyLevel, "level" },
        { ParameterIds::earlySendLevel, "level" },
        { ParameterIds::lateLevel, "level" },
        { ParameterIds::stereoWidth, "stereo" },
        { ParameterIds::earlyDamping, "damping" },
        { ParameterIds::earlyRoomSize, "room size" },
        { ParameterIds::lateDamping, "damping" },
        { ParameterIds::lateDiffusion, "diffusion" },
        { ParameterIds::latePredelay, "predelay" },
        { ParameterIds::lateRoomSize, "room size" },
        { ParameterIds::lateDecay, "decay" },
        { ParameterIds::lateSpin, "spin" },
        { ParameterIds::lateWander, "wander" },
    };

    // Both rectangles match a row 78 pixels high. The references are drawn with them, so they must
    // change together with the icon column if the row layout changes.
    const Rectangle<int> column (0, 0, 39, 78);
    const Rectangle<float> fitArea (5.0f, 5.0f, 29.0f, 68.0f);

    std::vector<juce::Image> references;
    for (const auto& icon : icons)
    {
        juce::Image image (juce::Image::ARGB, column.getWidth(), column.getHeight(), true);
        juce::Graphics g (image);
        auto drawable = juce::Drawable::createFromImageData (icon.data, (size_t) icon.size);
        EXPECT_NE (drawable, nullptr) << icon.name;
        if (drawable != nullptr)
            drawable->drawWithin (g, fitArea, juce::RectanglePlacement::centred, 1.0f);
        // An image is stored even if its resource failed to load, which keeps the indices of
        // references and icons in step. The failure itself is already reported above.
        references.push_back (image);
    }

    // Sums the alpha differences over the column and ignores colour, so the tint a row gives its
    // icon does not matter, only the shape. Identical shapes give 0.
    const auto difference = [&] (const juce::Image& a, const juce::Image& b)
    {
        double sum = 0.0;
        for (int y = 0; y < column.getHeight(); ++y)
            for (int x = 0; x < column.getWidth(); ++x)
                sum += std::abs ((int) a.getPixelAt (x, y).getAlpha() - (int) b.getPixelAt (x, y).getAlpha());
        return sum;
    };

    auto& e = openEditor();
    for (const auto& row : rows)
    {
        auto& r = sliderRow (e, row.id);
        // Forces the common size, because rows differ by section: those in the early section are
        // 77 pixels high in the default editor.
        r.setSize (500, 78);
        const auto shown = r.createComponentSnapshot (column, true, 1.0f);

        // Index of the smallest difference so far. The comparison is strict, so on a tie the
        // earlier icon stays chosen.
        size_t closest = 0;
        for (size_t i = 1; i < references.size(); ++i)
            if (difference (shown, references[i]) < difference (shown, references[closest]))
                closest = i;
        EXPECT_STREQ (icons[closest].name, row.icon) << row.id;
    }
}

TEST_F (EditorLayout, NameLabelsAreAsWideAsTheirText)
{
    auto& e = openEditor();
    for (auto* id : ParameterIds::all)
    {
        auto& row = sliderRow (e, id);
        auto& name = findOne<juce::Label> (row, [&] (juce::Label& l)
                                           { return l.getParentComponent() == &row; });
        const auto expected = (int) std::ceil (name.getFont().getStringWidthFloat (name.getText())) + 10;
        EXPECT_EQ (name.getWidth(), expected) << id;
        // The info button must start exactly at the label's right edge, so a label that is too
        // wide would push it away from the text.
        EXPECT_EQ (findOne<juce::DrawableButton> (row).getX(), name.getRight()) << id;
    }
}

// A very low row, far below what the sections give at the minimum size. The same rules still
// apply: the icon column is 20 / 2 = 10 wide, name and slider get 10 pixels of height each, and
// the slider is 300 - 10 - 5 = 285 wide.
TEST_F (EditorLayout, RowOf20PixelsStillLaysOut)
{
    auto& row = sliderRow (openEditor(), ParameterIds::lateSpin);
    row.setSize (300, 20);

    auto& name = findOne<juce::Label> (row, [&] (juce::Label& l)
                                       { return l.getParentComponent() == &row; });
    EXPECT_EQ (name.getX(), 10);
    EXPECT_EQ (name.getHeight(), 10);
    EXPECT_EQ (rect (findOne<juce::Slider> (row).getBounds()), rect ({ 10, 10, 285, 10 }));
}

struct AboutPanelRow
{
    const char* name;
    juce::AudioProcessor::WrapperType wrapper;
    int editorWidth, editorHeight;
    Rectangle<int> panel, close, text;
};

// The text starts at y 77 and stops 2 pixels above the panel's bottom: 573 - 77 - 2 = 494 in the
// standalone case. Under VST3 it is 150 shorter, 344. The close button stays 12 pixels from the
// top and right edges: 483 + 15 + 12 = 510.
TEST_F (EditorLayout, AboutPanel)
{
    const AboutPanelRow rows[] = {
        { "VST3 default", juce::AudioProcessor::wrapperType_VST3, 1024, 768, { 257, 98, 510, 573 }, { 483, 12, 15, 15 }, { 2, 77, 506, 344 } },
        { "VST3 minimum", juce::AudioProcessor::wrapperType_VST3, 800, 600, { 201, 77, 398, 447 }, { 371, 12, 15, 15 }, { 2, 77, 394, 218 } },
        { "Standalone default", juce::AudioProcessor::wrapperType_Standalone, 1024, 768, { 257, 98, 510, 573 }, { 483, 12, 15, 15 }, { 2, 77, 506, 494 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Declared before the editor is opened, so the wrapper type is in force both while the
        // panel is built and while it is laid out.
        ScopedWrapperType wrapper (row.wrapper);
        auto& panel = findOne<AboutDialog> (openAt (row.editorWidth, row.editorHeight));
        EXPECT_EQ (rect (panel.getBounds()), rect (row.panel));
        EXPECT_EQ (rect (namedButton (panel, "Close").getBounds()), rect (row.close));
        EXPECT_EQ (rect (findOne<juce::Label> (panel).getBounds()), rect (row.text));
        closeEditor();
    }
}

// Everything visible at the given size, checked for the properties that make
// the editor usable: inside its parent, clear of its siblings, text that fits.
class UsableLayoutChecker
{
public:
    explicit UsableLayoutChecker (juce::String sizeName)
        : size (std::move (sizeName))
    {
    }

    // Tests the children of the given component, then calls itself on them, so a whole tree is
    // covered from its root. The root's own bounds and text are not tested. Failures are EXPECTs,
    // so one run reports every problem at a size.
    void check (juce::Component& component)
    {
        const auto children = visibleChildren (component);

        for (size_t i = 0; i < children.size(); ++i)
        {
            auto* child = children[i];
            EXPECT_TRUE (component.getLocalBounds().contains (child->getBounds()))
                << size << ": " << describe (*child) << " " << rect (child->getBounds()) << " leaves "
                << describe (component) << " " << rect (component.getLocalBounds());

            // Starting at i + 1 looks at each pair of siblings once. Rectangles that merely share
            // an edge do not intersect, so adjoining boxes pass.
            for (size_t j = i + 1; j < children.size(); ++j)
                EXPECT_FALSE (child->getBounds().intersects (children[j]->getBounds()))
                    << size << ": " << describe (*child) << " " << rect (child->getBounds()) << " overlaps "
                    << describe (*children[j]) << " " << rect (children[j]->getBounds());

            checkText (*child);
            check (*child);
        }
    }

private:
    // Uses the component's own visible flag, since nothing counts as showing without a window on
    // screen. What is left out here is not descended into either.
    static std::vector<juce::Component*> visibleChildren (juce::Component& parent)
    {
        std::vector<juce::Component*> result;
        for (auto* child : parent.getChildren())
            // The window's resize corner sits over the late section on purpose; a
            // drawable's bounds are its own drawing area, not a layout box.
            if (child->isVisible() && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr
                && dynamic_cast<juce::Drawable*> (child) == nullptr)
                result.push_back (child);
        return result;
    }

    // Builds the name used in failure messages: the runtime type, then label text, component name
    // and id where present. Label text is cut at the first line break to keep the message on one
    // line.
    static juce::String describe (juce::Component& c)
    {
        auto text = juce::String (typeid (c).name());
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            text << " \"" << label->getText().upToFirstOccurrenceOf ("\n", false, false) << "\"";
        if (c.getName().isNotEmpty())
            text << " '" << c.getName() << "'";
        if (c.getComponentID().isNotEmpty())
            text << " #" << c.getComponentID();
        return text;
    }

    void checkText (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            checkLabel (*label);
        else if (auto* button = dynamic_cast<juce::TextButton*> (&c))
            checkTextButton (*button);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            checkComboBox (*box);
    }

    // Measures with the font the look-and-feel supplies and the area left inside the label's
    // border. The texts tried depend on the parent: a slider replaces the current text with those
    // of its two range ends, a combo box adds its items to it.
    void checkLabel (juce::Label& label)
    {
        const auto font = label.getLookAndFeel().getLabelFont (label);
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

        juce::StringArray texts (label.getText());
        // A value box must hold every value its slider can show, not just the current one.
        if (auto* s = dynamic_cast<juce::Slider*> (label.getParentComponent()))
            texts = { s->getTextFromValue (s->getMinimum()), s->getTextFromValue (s->getMaximum()) };
        // A combo box's label shows any of its items.
        if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
            for (int i = 0; i < box->getNumItems(); ++i)
                texts.add (box->getItemText (i));

        for (const auto& text : texts)
            checkTextFits (text, font, area, label.getMinimumHorizontalScale(), describe (label));
    }

    // The area must stay in step with how the button text is drawn. For the 55x34 copy button the
    // vertical indent is min (4, 10) = 4, leaving 26 pixels of height, and the side indent is at
    // most 2 + 17 / 2 = 10, leaving at least 35 of width.
    void checkTextButton (juce::TextButton& button)
    {
        // Mirrors the framework's text-button drawing, which the look-and-feel keeps.
        const auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
        const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
        const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
        const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const auto indent = juce::jmin (fontHeight, 2 + cornerSize / 2);
        const Rectangle<int> area (indent, yIndent, button.getWidth() - 2 * indent, button.getHeight() - 2 * yIndent);
        checkTextFits (button.getButtonText(), font, area, 0.0f, describe (button));
    }

    void checkComboBox (juce::ComboBox& box)
    {
        // Its label is checked with every item; here only that it has room beside the arrow.
        EXPECT_GT (box.getWidth(), 30) << size << ": " << describe (box);
    }

    // Fitted text is squeezed down to the minimum horizontal scale (0 means the
    // framework's 0.7) before it is broken or cut, so that much squeezing still fits.
    void checkTextFits (const juce::String& text,
                        const juce::Font& font,
                        Rectangle<int> area,
                        float minimumHorizontalScale,
                        const juce::String& what)
    {
        if (text.isEmpty())
            return;

        // At the default of 0.7 a text 100 pixels wide needs an area of more than 70.
        const auto squeeze = minimumHorizontalScale > 0.0f ? minimumHorizontalScale
                                                           : juce::Font::getDefaultMinimumHorizontalScaleFactor();

        if (! text.containsChar ('\n'))
        {
            // One-line texts must fit on one line.
            EXPECT_LT (font.getStringWidthFloat (text) * squeeze, (float) area.getWidth())
                << size << ": \"" << text << "\" is too wide for " << what << " " << rect (area);
            // The small allowance absorbs float rounding when the font is exactly as high as the
            // area.
            EXPECT_LE (font.getHeight(), (float) area.getHeight() + 0.01f)
                << size << ": \"" << text << "\" is too high for " << what << " " << rect (area);
        }
        else
        {
            // Wrapped into the area's width at full scale, it must fit the height.
            juce::GlyphArrangement glyphs;
            // Text with line breaks is laid out from the origin without squeezing, and the box
            // around all its glyphs, whitespace included, gives the height it needs.
            glyphs.addJustifiedText (font, text, 0.0f, 0.0f, (float) area.getWidth(), juce::Justification::centred);
            EXPECT_LE (glyphs.getBoundingBox (0, -1, true).getHeight(), (float) area.getHeight())
                << size << ": the text starting \"" << text.upToFirstOccurrenceOf ("\n", false, false)
                << "\" needs more height than " << what << " " << rect (area);
        }
    }

    // Put at the front of the failure messages, because one test runs the checker at many sizes.
    juce::String size;
};

// The sizes include both limits, extreme shapes such as 800x4096 and 4096x600, and close pairs
// such as 830x843 and 830x844. A single editor passes through them all, so the layout must not
// depend on the size it had before.
TEST_F (EditorLayout, UsableAtEverySizeBetweenTheLimits)
{
    struct Row
    {
        int width, height;
    };
    const Row sizes[] = { { 800, 600 }, { 801, 601 }, { 853, 617 }, { 1024, 768 }, { 1200, 900 }, { 1600, 1000 }, { 1920, 1080 }, { 2560, 1440 }, { 4096, 4096 }, { 800, 4096 }, { 4096, 600 }, { 900, 2000 }, { 3000, 800 }, { 1111, 3333 }, { 830, 843 }, { 830, 844 }, { 800, 1400 }, { 831, 4096 } };

    // The VST3 logo takes 150 pixels from the about text.
    ScopedWrapperType wrapper (juce::AudioProcessor::wrapperType_VST3);
    auto& e = openEditor();
    auto& panel = findOne<AboutDialog> (e);

    for (const auto& size : sizes)
    {
        e.setSize (size.width, size.height);
        // Makes sure the requested width was taken; otherwise the checks would run at a size other
        // than the one they name.
        ASSERT_EQ (e.getWidth(), size.width);
        const auto name = juce::String (size.width) + "x" + juce::String (size.height);

        // Hidden first, because the open panel would be reported as overlapping the sections. A
        // hidden panel is skipped by the checker along with its contents.
        panel.setVisible (false);
        UsableLayoutChecker (name).check (e);

        // The open panel covers the sections by design; check it on its own.
        panel.setVisible (true);
        UsableLayoutChecker (name + " about").check (panel);
    }
}
}
