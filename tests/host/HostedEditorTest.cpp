#include "HostFixture.h"
#include "HostedWindow.h"

#include "PluginProcessor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <vector>

namespace
{
using host::Format;

// The hosted VST3's editor in a real top-level window (under Xvfb), opened,
// resized and closed as a DAW does.
class HostedEditor : public host::HostFixture
{
protected:
    // Each window step lets the message loop run this long.
    static constexpr int settleMs = 200;

    static std::unique_ptr<juce::AudioProcessorEditor> openWindow (juce::AudioPluginInstance& instance) { return host::openEditorWindow (instance, settleMs); }
    static void resize (juce::Component& window, int width, int height) { host::resizeEditorWindow (window, width, height, settleMs); }
    static void close (std::unique_ptr<juce::AudioProcessorEditor>& window) { host::closeEditorWindow (window, settleMs); }

    static juce::String sizeOf (const juce::Component& c) { return juce::String (c.getWidth()) + "x" + juce::String (c.getHeight()); }

    // What the window shows, as the X server holds it: the plug-in draws into
    // a window of its own inside the host's, which only the server sees whole.
    // One row of pixels after another; empty if the window cannot be read.
    static std::vector<unsigned long> pixelsOf (juce::Component& window)
    {
        host::pump (400);
        std::vector<unsigned long> pixels;
        auto* peer = window.getPeer();
        auto* display = XOpenDisplay (nullptr);
        if (peer == nullptr || display == nullptr)
            return pixels;

        XSync (display, False);
        const auto width = (unsigned) window.getWidth();
        const auto height = (unsigned) window.getHeight();
        if (auto* image = XGetImage (display, (Window) peer->getNativeHandle(), 0, 0, width, height, AllPlanes, ZPixmap))
        {
            for (int y = 0; y < (int) height; ++y)
                for (int x = 0; x < (int) width; ++x)
                    pixels.push_back (XGetPixel (image, x, y));
            XDestroyImage (image);
        }
        XCloseDisplay (display);
        return pixels;
    }
};

TEST_P (HostedEditor, OpensResizesClosesAndReopensAtTheStoredSize)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    {
        auto window = openWindow (*instance);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (sizeOf (*window), "1024x768") << "a new instance opens at the default size";

        // The plug-in holds the host's requests within its limits.
        resize (*window, 700, 500);
        EXPECT_EQ (sizeOf (*window), "800x600");
        resize (*window, 5000, 5000);
        EXPECT_EQ (sizeOf (*window), "4096x4096");
        resize (*window, 900, 700);
        EXPECT_EQ (sizeOf (*window), "900x700");
        close (window);
    }

    // Several rounds, as a user opening and closing the window would.
    for (int round = 0; round < 3; ++round)
    {
        auto window = openWindow (*instance);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (sizeOf (*window), "900x700") << "round " << round;
        resize (*window, 1200, 900);
        resize (*window, 900, 700);
        close (window);
    }

    // The size travels with the project.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    instance.reset();

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    auto window = openWindow (*restored);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (sizeOf (*window), "900x700");
    close (window);
}

// A host restores a state while the editor is open (a project loaded, a
// preset chosen in the host's own browser): the open editor then shows what a
// freshly opened one shows, preset chooser and A/B buttons included.
TEST_P (HostedEditor, ARestoredStateShowsAsInAFreshEditor)
{
    // Preset "Shimmer" on B; "Tunnel" waits on A.
    ReverbAudioProcessor saved;
    saved.getPresetManager().loadPreset (32);
    saved.getABStateManager().switchState();
    saved.getPresetManager().loadPreset (29);
    juce::MemoryBlock block;
    saved.getStateInformation (block);

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto restored = withPluginBlock (hostStateOf (*instance), block);

    auto window = openWindow (*instance);
    ASSERT_NE (window, nullptr);
    const auto before = pixelsOf (*window);
    ASSERT_FALSE (before.empty());

    // Something to undo, so the restore has the history to clear.
    instance->getParameters()[0]->setValueNotifyingHost (0.3f);
    settle (*instance);
    instance->setStateInformation (restored.getData(), (int) restored.getSize());
    const auto shown = pixelsOf (*window);
    close (window);

    window = openWindow (*instance);
    ASSERT_NE (window, nullptr);
    const auto fresh = pixelsOf (*window);
    close (window);

    EXPECT_NE (before, fresh) << "the restored state looks different";
    size_t differing = 0;
    for (size_t i = 0; i < std::min (shown.size(), fresh.size()); ++i)
        differing += shown[i] != fresh[i] ? 1 : 0;
    EXPECT_EQ (shown.size(), fresh.size());
    EXPECT_EQ (differing, 0u) << "pixels that differ from a freshly opened editor";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values (Format::vst3), host::FormatParamName());
}
