/*
 * Checks the images and the typeface compiled into BinaryData: first that the generated table has
 * the expected names, order and sizes, then that the contents parse and draw as intended. Resource
 * names go through small helpers that fetch the bytes, read the SVG's view box and render that box
 * into an ARGB image, where pixels are compared or counted. A failed lookup gives an empty string,
 * a null drawable or a null image rather than an error. The logo checks are shared between the
 * built-in logo and SVG files read from a directory set by the build.
 */
#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "GuiTestSupport.h"

namespace
{
struct ImageRow
{
    // Key for BinaryData lookups; the file name beside it is used to name the PNG artefact.
    const char* resourceName;
    const char* fileName;
    // Compared as text with the SVG attribute, so even a difference in spacing or in trailing
    // digits fails.
    const char* viewBox;
    std::vector<juce::uint32> inks; // every fully opaque pixel has one of these colours
};

// The editor's images in the order of the generated name table; the typeface
// sits third, between the VST logo and the info icon.
const std::vector<ImageRow>& imageRows()
{
    // Built once, on the first call, and handed out by reference, so the tests can loop over it
    // without copying.
    static const std::vector<ImageRow> rows {
        { "logo_svg", "logo.svg", "0 0 140.9 11.641", { 0xffffffff, 0xffdc0000 } },
        { "VST_Compatible_Logo_Steinberg_with_TM_negative_svg", "VST_Compatible_Logo_Steinberg_with_TM_negative.svg", "0 0 116.2 107.7", { 0xff030304, 0xffffffff } },
        { "info_svg", "info.svg", "0 0 24 24", { 0xffffffff } },
        { "parameter_damping_svg", "parameter_damping.svg", "0 0 24 24", { 0xffc6c6c6 } },
        { "parameter_decay_svg", "parameter_decay.svg", "0 0 24 24", { 0xffc6c6c6 } },
        { "parameter_diffusion_svg", "parameter_diffusion.svg", "0 0 24 24", { 0xffc6c6c6 } },
        { "parameter_level_svg", "parameter_level.svg", "0 0 24 24", { 0xffc6c6c6 } },
        { "parameter_predelay_svg", "parameter_predelay.svg", "0 0 24 24", { 0xffc6c6c6 } },
        { "parameter_room_size_svg", "parameter_room_size.svg", "0 0 24 24", { 0xffc6c6c6 } },
        { "parameter_spin_svg", "parameter_spin.svg", "0 0 24 24", { 0xffc6c6c6 } },
        { "parameter_stereo_svg", "parameter_stereo.svg", "0 0 24 24", { 0xffc6c6c6 } },
        { "parameter_wander_svg", "parameter_wander.svg", "0 0 24 24", { 0xffc6c6c6 } },
        { "redo_svg", "redo.svg", "0 0 24 24", { 0xffffffff } },
        { "undo_svg", "undo.svg", "0 0 24 24", { 0xffffffff } },
    };
    return rows;
}

juce::String resourceText (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    // An unknown name gives an empty string, which parseXML turns into a null pointer for the
    // callers to check.
    return data == nullptr ? juce::String() : juce::String::fromUTF8 (data, size);
}

std::unique_ptr<juce::Drawable> drawableFor (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    // Null for an unknown name or for data that cannot be read as an image; otherwise the caller
    // owns the drawable.
    return data == nullptr ? nullptr : juce::Drawable::createFromImageData (data, (size_t) size);
}

juce::Rectangle<float> viewBoxOf (const char* name)
{
    const auto xml = juce::parseXML (resourceText (name));
    // "0 0 140.9 11.641" splits into four tokens: x, y, width and height. Any other count, or XML
    // that did not parse, gives an empty rectangle, which render treats as a failure.
    const auto box = juce::StringArray::fromTokens (xml == nullptr ? juce::String() : xml->getStringAttribute ("viewBox"), " ", "");
    return box.size() == 4 ? juce::Rectangle<float> (box[0].getFloatValue(), box[1].getFloatValue(), box[2].getFloatValue(), box[3].getFloatValue())
                           : juce::Rectangle<float>();
}

// The image's whole drawing area (its view box) at the given height.
juce::Image render (const juce::Drawable& drawable, juce::Rectangle<float> viewBox, int height)
{
    // The width follows the view box's proportions: at height 192 the 24 x 24 icons become 192 x
    // 192, while the 140.9 x 11.641 logo becomes 2324 wide.
    const auto width = juce::roundToInt ((float) height * viewBox.getWidth() / viewBox.getHeight());
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The transform fits the view box, not the drawable's own bounds. Margins inside the box are
    // therefore kept, and a drawing that is off centre shows as such.
    drawable.draw (g, 1.0f, juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (viewBox, image.getBounds().toFloat()));
    return image;
}

juce::Image render (const char* name, int height)
{
    const auto drawable = drawableFor (name);
    const auto viewBox = viewBoxOf (name);
    // The null image has size 0 x 0 and reads as transparent, so a lookup failure ends in failed
    // pixel counts instead of a crash.
    return drawable == nullptr || viewBox.isEmpty() ? juce::Image() : render (*drawable, viewBox, height);
}

// True if the colour lies (within rounding) on the line between two of the
// inks: either an ink itself or an antialiased edge where two inks meet.
bool isInkOrBlend (juce::Colour pixel, const std::vector<juce::uint32>& inks)
{
    // Pairs of an ink with itself are included, which is how a plain ink, or a palette with one
    // colour, is matched.
    for (const auto a : inks)
        for (const auto b : inks)
        {
            const juce::Colour ca (a), cb (b);
            const auto span = (float) cb.getRed() - (float) ca.getRed();
            // The position between the two inks is worked out from red alone and then tested on
            // the three channels. From white to 0xffdc0000 red falls from 255 to 220: a pixel with
            // red 238 gives t of about 0.49 and so needs green and blue near 131. Inks with equal
            // red would divide by zero, so t is 0 there.
            const auto t = std::abs (span) < 1.0f ? 0.0f : ((float) pixel.getRed() - (float) ca.getRed()) / span;
            // Outside 0 to 1 the pixel lies beyond both inks on the line and is no blend of them;
            // the small slack absorbs rounding.
            if (t < -0.01f || t > 1.01f)
                continue;
            // Up to 3 of 255 steps of deviation are allowed per channel.
            const auto close = [t] (juce::uint8 p, juce::uint8 x, juce::uint8 y)
            { return std::abs ((float) p - ((float) x + t * ((float) y - (float) x))) <= 3.0f; };
            if (close (pixel.getRed(), ca.getRed(), cb.getRed())
                && close (pixel.getGreen(), ca.getGreen(), cb.getGreen())
                && close (pixel.getBlue(), ca.getBlue(), cb.getBlue()))
                return true;
        }
    return false;
}

int countOpaque (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Counts exact matches, alpha included: with an opaque colour, antialiased edge pixels are
    // left out.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++count;
    return count;
}
}

TEST (Resources, EditorResourcesComeFirstInTableOrderWithTheirFileNames)
{
    // The order matters here, since each position is compared with the same index of the generated
    // table.
    const std::vector<std::pair<const char*, const char*>> expected {
        { "logo_svg", "logo.svg" },
        { "VST_Compatible_Logo_Steinberg_with_TM_negative_svg", "VST_Compatible_Logo_Steinberg_with_TM_negative.svg" },
        { "OpenSansCondensedBold_ttf", "OpenSansCondensed-Bold.ttf" },
        { "info_svg", "info.svg" },
        { "parameter_damping_svg", "parameter_damping.svg" },
        { "parameter_decay_svg", "parameter_decay.svg" },
        { "parameter_diffusion_svg", "parameter_diffusion.svg" },
        { "parameter_level_svg", "parameter_level.svg" },
        { "parameter_predelay_svg", "parameter_predelay.svg" },
        { "parameter_room_size_svg", "parameter_room_size.svg" },
        { "parameter_spin_svg", "parameter_spin.svg" },
        { "parameter_stereo_svg", "parameter_stereo.svg" },
        { "parameter_wander_svg", "parameter_wander.svg" },
        { "redo_svg", "redo.svg" },
        { "undo_svg", "undo.svg" },
    };

    // Fifteen editor resources, then the 34 presets.
    ASSERT_EQ (BinaryData::namedResourceListSize, 49);
    // The first and the last preset pin both ends of the range that follows the fifteen editor
    // resources. The size is asserted beforehand because these indices are fixed.
    EXPECT_STREQ (BinaryData::namedResourceList[15], "SmallRoom_xml");
    EXPECT_STREQ (BinaryData::namedResourceList[48], "LongReverb30s_xml");

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].first);
        EXPECT_STREQ (BinaryData::namedResourceList[i], expected[i].first);
        // The table name is an identifier made from the file name, with dots and hyphens altered,
        // so the original name has to be looked up separately.
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (expected[i].first), expected[i].second);

        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (expected[i].first, size), nullptr);
        EXPECT_GT (size, 0);
    }
}

TEST (Resources, NamedConstantsAreTheTableEntries)
{
    // Each entry pairs a lookup name with the constant and the size generated for the same
    // resource.
    const std::vector<std::tuple<const char*, const char*, int>> constants {
        { "logo_svg", BinaryData::logo_svg, BinaryData::logo_svgSize },
        { "VST_Compatible_Logo_Steinberg_with_TM_negative_svg", BinaryData::VST_Compatible_Logo_Steinberg_with_TM_negative_svg, BinaryData::VST_Compatible_Logo_Steinberg_with_TM_negative_svgSize },
        { "OpenSansCondensedBold_ttf", BinaryData::OpenSansCondensedBold_ttf, BinaryData::OpenSansCondensedBold_ttfSize },
        { "info_svg", BinaryData::info_svg, BinaryData::info_svgSize },
        { "parameter_damping_svg", BinaryData::parameter_damping_svg, BinaryData::parameter_damping_svgSize },
        { "parameter_decay_svg", BinaryData::parameter_decay_svg, BinaryData::parameter_decay_svgSize },
        { "parameter_diffusion_svg", BinaryData::parameter_diffusion_svg, BinaryData::parameter_diffusion_svgSize },
        { "parameter_level_svg", BinaryData::parameter_level_svg, BinaryData::parameter_level_svgSize },
        { "parameter_predelay_svg", BinaryData::parameter_predelay_svg, BinaryData::parameter_predelay_svgSize },
        { "parameter_room_size_svg", BinaryData::parameter_room_size_svg, BinaryData::parameter_room_size_svgSize },
        { "parameter_spin_svg", BinaryData::parameter_spin_svg, BinaryData::parameter_spin_svgSize },
        { "parameter_stereo_svg", BinaryData::parameter_stereo_svg, BinaryData::parameter_stereo_svgSize },
        { "parameter_wander_svg", BinaryData::parameter_wander_svg, BinaryData::parameter_wander_svgSize },
        { "redo_svg", BinaryData::redo_svg, BinaryData::redo_svgSize },
        { "undo_svg", BinaryData::undo_svg, BinaryData::undo_svgSize },
    };

    for (const auto& [name, data, size] : constants)
    {
        int namedSize = 0;
        // Both sides are char pointers, so this compares addresses: the lookup must return the
        // very same data, not an equal copy.
        EXPECT_EQ (BinaryData::getNamedResource (name, namedSize), data) << name;
        EXPECT_EQ (namedSize, size) << name;
    }
}

TEST (Resources, EachImageParsesWithItsViewBoxAndInks)
{
    for (const auto& row : imageRows())
    {
        SCOPED_TRACE (row.resourceName);

        const auto xml = juce::parseXML (resourceText (row.resourceName));
        // A failed ASSERT ends the whole test, so the rows after a broken image are not examined;
        // the trace names the row.
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("svg"));
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), row.viewBox);

        const auto drawable = drawableFor (row.resourceName);
        ASSERT_NE (drawable, nullptr);

        // Everything drawn lies inside the drawing area.
        const auto viewBox = viewBoxOf (row.resourceName);
        // The slack of 0.01 units allows for float rounding in the computed bounds.
        EXPECT_TRUE (viewBox.expanded (0.01f).contains (drawable->getDrawableBounds())) << drawable->getDrawableBounds().toString();

        // Rendered large, so that areas of solid ink far outnumber edge pixels.
        const auto image = render (row.resourceName, 192);
        guitest::writePng (guitest::onBackdrop (image, juce::Colour (0xff303030)), juce::String (row.fileName).replace (".svg", ".png"));

        int inked = 0, stray = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // Partly transparent pixels are skipped: they are outer edges blended with the
                // empty background, and their colour is less exact after premultiplication.
                if (pixel.getAlpha() == 255)
                {
                    ++inked;
                    if (! isInkOrBlend (pixel, row.inks))
                        ++stray;
                }
            }

        // At least a twentieth of the area must be solid: more than 1843 of the 36864 pixels for a
        // 192 x 192 icon. This also stops an empty drawing from passing just because it has no
        // stray pixels.
        EXPECT_GT (inked, image.getWidth() * image.getHeight() / 20) << "hardly anything drawn";
        EXPECT_EQ (stray, 0) << "opaque pixels in colours outside the palette";
    }
}

TEST (Resources, IconsAreDistinctDrawings)
{
    std::vector<std::pair<juce::String, juce::Image>> icons;
    // The view box picks out the twelve square icons, leaving out the two logos. Rendered at 48,
    // they share one size and can be compared pixel by pixel.
    for (const auto& row : imageRows())
        if (juce::String (row.viewBox) == "0 0 24 24")
            icons.emplace_back (row.resourceName, render (row.resourceName, 48));

    // j starts after i, so each pair is compared once and no icon is compared with itself.
    for (size_t i = 0; i < icons.size(); ++i)
        for (size_t j = i + 1; j < icons.size(); ++j)
        {
            int differing = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x)
                    if (icons[i].second.getPixelAt (x, y).getAlpha() / 128 != icons[j].second.getPixelAt (x, y).getAlpha() / 128)
                        ++differing;

            // More than 115 of the 2304 pixels must differ, so two icons that vary in a small
            // detail still count as the same drawing.
            EXPECT_GT (differing, 48 * 48 / 20) << icons[i].first << " vs " << icons[j].first;
        }
}

TEST (Resources, UndoIsTheMirrorImageOfRedo)
{
    const auto redo = render ("redo_svg", 48);
    const auto undo = render ("undo_svg", 48);

    // Column x of redo is compared with column 47 - x of undo. Alpha differences up to 8, and
    // fewer than 20 worse pixels, are tolerated because the antialiasing of a mirrored shape need
    // not match exactly.
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if (std::abs (redo.getPixelAt (x, y).getAlpha() - undo.getPixelAt (47 - x, y).getAlpha()) > 8)
                ++differing;

    EXPECT_LT (differing, 20);

    // Redo's head is at the lower right: more ink in the lower right quarter than the lower left.
    const auto white = juce::Colours::white;
    // The two areas are the lower quarters of the 48 x 48 image. Mirroring alone would also hold
    // if both icons were swapped; this check fixes which way redo points.
    EXPECT_GT (countOpaque (redo, { 24, 24, 24, 24 }, white), 2 * countOpaque (redo, { 0, 24, 24, 24 }, white));
}

// Drawables are fitted by their inked bounds: the ink fills the view box in
// one direction, so the logo keeps its proportions wherever it is laid out.
// Read column by column from the left, it is red (mark), white (maker), red
// (product).
void checkLogo (const juce::Drawable& logo, const juce::String& artefactName)
{
    // Stated here rather than read from the SVG, so the logos generated for other names are held
    // to the same drawing area.
    const juce::Rectangle<float> viewBox (0.0f, 0.0f, 140.9f, 11.641f);
    const auto bounds = logo.getDrawableBounds();
    EXPECT_NEAR (bounds.getX(), 0.0f, 0.05f);
    EXPECT_TRUE (viewBox.expanded (0.01f).contains (bounds)) << bounds.toString();
    // Which direction is filled depends on the length of the lettering, so either one will do. The
    // bounds are in view box units, hence the tolerance of 0.1.
    EXPECT_TRUE (std::abs (bounds.getWidth() - 140.9f) < 0.1f || std::abs (bounds.getHeight() - 11.641f) < 0.1f)
        << bounds.toString();

    // About ten pixels per unit, which gives an image of 1404 x 116.
    const auto image = render (logo, viewBox, 116);
    guitest::writePng (guitest::onBackdrop (image, juce::Colour (0xff303030)), artefactName);

    const juce::Colour red (0xffdc0000), white (0xffffffff);
    const auto h = image.getHeight();

    // One letter per change of ink from left to right: columns reading red, red, blank, white,
    // white, blank, red collapse to "rwr".
    std::string runs;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto reds = countOpaque (image, { x, 0, 1, h }, red);
        const auto whites = countOpaque (image, { x, 0, 1, h }, white);
        // A column with both inks keeps this mark, which then ends up in the sequence and fails
        // the comparison.
        char ink = '?'; // both inks in one column
        if (reds == 0 && whites == 0)
            ink = ' ';
        else if (whites == 0)
            ink = 'r';
        else if (reds == 0)
            ink = 'w';
        // Gaps between letters are dropped and repeats are merged, so the number and width of the
        // letters do not affect the result.
        if (ink != ' ' && (runs.empty() || runs.back() != ink))
            runs.push_back (ink);
    }

    EXPECT_EQ (runs, "rwr");
    // The sequence alone does not say where the first red begins; this requires solid red within
    // the first 20 columns.
    EXPECT_GT (countOpaque (image, { 0, 0, 20, h }, red), 0) << "mark at the far left";
}

TEST (Resources, LogoReadsMarkThenMakerInWhiteThenProductInRed)
{
    const auto logo = drawableFor ("logo_svg");
    // checkLogo takes a reference, so the pointer has to be checked before it is dereferenced.
    ASSERT_NE (logo, nullptr);
    checkLogo (*logo, "logo_large.png");

    // With the default maker's name the ink has the view box's proportions.
    const auto bounds = logo->getDrawableBounds();
    // 140.9 / 11.641 is about 12.10. Other names change the width of the lettering and with it
    // this ratio, so the check is skipped for them.
    if (juce::String (VELMORA_COMPANY_NAME) == "Velmora Audio")
        EXPECT_NEAR (bounds.getWidth() / bounds.getHeight(), 12.1f, 0.1f);
}

// The build letters the logo with whatever maker's name it is configured with;
// these were generated at configure time with other names.
TEST (Resources, LogoLetteringFollowsTheMakersName)
{
    struct Row
    {
        const char* file;
        const char* maker;
    };

    // The second name is written as UTF-8 bytes. A hex escape takes in every hex digit after it,
    // so a letter from a to f directly behind one would need a split string literal.
    const Row rows[] {
        { "logo_long_maker.svg", "Zyxwvut Sound Laboratories & Co." },
        { "logo_latin1_maker.svg", "J\xc3\xbcrgen \xc3\x98mark" },
        { "logo_short_maker.svg", "Jo" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.file);
        const auto file = juce::File (VELMORA_TEST_LOGO_DIR).getChildFile (row.file);
        // Null if the file is missing or is not well-formed, which the assertion below reports
        // under the file's name.
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);

        // One outline for the mark and one per letter of the maker and of "Velmora".
        const auto text = file.loadFileAsString();
        int paths = 0;
        // Each search starts one character after the last hit, so the loop moves on and ends when
        // indexOf returns -1.
        for (auto at = text.indexOf ("<path"); at >= 0; at = text.indexOf (at + 1, "<path"))
            ++paths;
        // Decoded as UTF-8 first, so an accented letter counts as one and not as two bytes. Spaces
        // have no outline, but other signs do: the long name gives 28, the Latin-1 one 11 and the
        // short one 2.
        const auto letters = juce::String::fromUTF8 (row.maker).removeCharacters (" ").length();
        // For the short name that is 1 + 2 + 7 = 10 outlines.
        EXPECT_EQ (paths, 1 + letters + 7);

        const auto logo = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (logo, nullptr);
        checkLogo (*logo, file.getFileNameWithoutExtension() + ".png");
    }
}

TEST (Resources, TypefaceIsOpenSansCondensedBold)
{
    // Loaded straight from the embedded bytes, without any look-and-feel involved, so a failure
    // here points at the font data itself.
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansCondensedBold_ttf,
                                                                   (size_t) BinaryData::OpenSansCondensedBold_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Open Sans Condensed");
    EXPECT_EQ (typeface->getStyle(), "Bold");

    // A real outline font: the letters have shapes and advance.
    juce::Array<int> glyphs;
    // Filled in by getGlyphPositions along with the glyph numbers; the test does not examine it.
    juce::Array<float> offsets;
    typeface->getGlyphPositions ("V", glyphs, offsets);
    // Guards the access to the first glyph below.
    ASSERT_EQ (glyphs.size(), 1);
    juce::Path outline;
    typeface->getOutlineForGlyph (glyphs[0], outline);
    EXPECT_FALSE (outline.isEmpty());
    // A positive width shows that the font carries advance data as well as shapes.
    EXPECT_GT (typeface->getStringWidth ("Velmora"), 0.0f);
}
