#include "HostFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using host::Format;

// The hosted VST3's editor in a real top-level window (under Xvfb), opened,
// resized and closed as a DAW does.
class HostedEditor : public host::HostFixture
{
protected:
    static void pump (int milliseconds = 200) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    // The host's window for the plug-in's view, on the desktop and showing.
    static std::unique_ptr<juce::AudioProcessorEditor> openWindow (juce::AudioPluginInstance& instance)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (instance.createEditorIfNeeded());
        EXPECT_NE (window, nullptr);
        if (window != nullptr)
        {
            window->addToDesktop (0);
            window->setVisible (true);
            pump();
        }
        return window;
    }

    static void resize (juce::Component& window, int width, int height)
    {
        window.setSize (width, height);
        pump();
    }

    // The framework's embedding answers the plug-in window's configure events
    // with an asynchronous call that does not check whether the host window
    // still exists; hiding first and letting those calls run keeps them from
    // reaching a deleted window.
    static void close (std::unique_ptr<juce::AudioProcessorEditor>& window)
    {
        window->setVisible (false);
        pump();
        window.reset();
        pump();
    }

    static juce::String sizeOf (const juce::Component& c) { return juce::String (c.getWidth()) + "x" + juce::String (c.getHeight()); }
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

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values (Format::vst3), host::FormatParamName());
}
