#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
using namespace editortest;

// Renders the editor into PNG files in the build tree, for people to look at;
// checks only a few pixels whose colour is fixed.
class EditorSnapshot : public EditorFixture
{
protected:
    juce::Image render (int width, int height, bool aboutOpen, const juce::String& fileName)
    {
        closeEditor();
        auto& e = openEditor();
        e.setSize (width, height);
        findOne<AboutDialog> (e).setVisible (aboutOpen);

        auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (guitest::writePng (image, fileName)) << fileName;
        return image;
    }
};

// Enlarged details, to check the small things by eye: the header, one slider
// row and the bottom corner with the resizer. Each must hold what it is named
// after, and the enlargement must show the editor's own pixels.
TEST_F (EditorSnapshot, RendersEnlargedDetails)
{
    constexpr int scale = 3;
    const auto image = render (1024, 768, false, "editor-1024x768.png");
    auto& e = *editor;
    const auto inEditor = [&] (juce::Component& c)
    { return e.getLocalArea (c.getParentComponent(), c.getBounds()); };

    struct Row
    {
        const char* file;
        juce::Rectangle<int> area;
        std::vector<juce::Component*> subjects; // at least one must lie wholly inside the area
    };
    const Row rows[] = {
        { "editor-detail-header.png", { 0, 0, 1024, 54 }, { &findOne<HeaderSection> (e) } },
        { "editor-detail-row.png", { 0, 200, 512, 90 }, [&]
          {
              std::vector<juce::Component*> all;
              for (auto* row : findAll<SliderComponent> (e))
                  all.push_back (row);
              return all;
          }() },
        { "editor-detail-corner.png", { 900, 690, 124, 78 }, { &findOne<juce::ResizableCornerComponent> (e) } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.file);
        EXPECT_TRUE (std::any_of (row.subjects.begin(), row.subjects.end(), [&] (juce::Component* c)
                                  { return row.area.contains (inEditor (*c)); }));

        const auto crop = image.getClippedImage (row.area);
        const auto detail = guitest::onBackdrop (crop, juce::Colours::black, scale);
        ASSERT_EQ (detail.getWidth(), row.area.getWidth() * scale);
        ASSERT_EQ (detail.getHeight(), row.area.getHeight() * scale);

        // The middle of every enlarged pixel is its source pixel (the block's edges
        // may take a little of the neighbours), and the crop is not one flat colour.
        int mismatches = 0;
        std::set<juce::uint32> colours;
        for (int y = 0; y < crop.getHeight(); ++y)
            for (int x = 0; x < crop.getWidth(); ++x)
            {
                const auto source = crop.getPixelAt (x, y).getARGB();
                colours.insert (source);
                mismatches += detail.getPixelAt (x * scale + scale / 2, y * scale + scale / 2).getARGB() != source;
            }
        EXPECT_EQ (mismatches, 0);
        EXPECT_GT (colours.size(), 2u);
        EXPECT_TRUE (guitest::writePng (detail, row.file)) << row.file;
    }
}

TEST_F (EditorSnapshot, RendersAtTheDefaultAndMinimumSizes)
{
    struct Row
    {
        const char* file;
        int width, height;
        bool aboutOpen;
        juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined;
    };
    const Row rows[] = {
        { "editor-1024x768.png", 1024, 768, false },
        { "editor-800x600.png", 800, 600, false },
        { "editor-1024x768-about.png", 1024, 768, true },
        { "editor-800x600-about.png", 800, 600, true },
        { "editor-1024x768-about-vst3.png", 1024, 768, true, juce::AudioProcessor::wrapperType_VST3 },
        { "editor-800x600-about-vst3.png", 800, 600, true, juce::AudioProcessor::wrapperType_VST3 },
        { "editor-1600x1000.png", 1600, 1000, false },
        { "editor-800x1400.png", 800, 1400, false },
        { "editor-4096x600.png", 4096, 600, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.file);
        const auto previousWrapper = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = row.wrapper;
        const auto image = render (row.width, row.height, row.aboutOpen, row.file);
        ASSERT_EQ (image.getWidth(), row.width);
        ASSERT_EQ (image.getHeight(), row.height);

        // Window background in the corner; the output card's dark grey in its left margin.
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff5e5e5eu);
        EXPECT_EQ (image.getPixelAt (6, 92).getARGB(), 0xff303030u);
        closeEditor();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapper;
    }
}
}
