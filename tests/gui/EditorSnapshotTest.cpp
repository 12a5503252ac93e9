#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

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
// row and the bottom corner with the resizer.
TEST_F (EditorSnapshot, RendersEnlargedDetails)
{
    struct Row
    {
        const char* file;
        juce::Rectangle<int> area;
    };
    const Row rows[] = {
        { "editor-detail-header.png", { 0, 0, 1024, 54 } },
        { "editor-detail-row.png", { 0, 200, 512, 90 } },
        { "editor-detail-corner.png", { 900, 690, 124, 78 } },
    };

    const auto image = render (1024, 768, false, "editor-1024x768.png");
    for (const auto& row : rows)
        EXPECT_TRUE (guitest::writePng (guitest::onBackdrop (image.getClippedImage (row.area), juce::Colours::black, 3), row.file))
            << row.file;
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
