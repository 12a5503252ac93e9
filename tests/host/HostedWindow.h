#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The host's window for the plug-in's view, opened, resized and closed as a DAW
// does it; every step lets the message loop run for settleMs afterwards.
namespace host
{
inline void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// On the desktop and showing; null (and a failure) when there is no editor.
inline std::unique_ptr<juce::AudioProcessorEditor> openEditorWindow (juce::AudioPluginInstance& instance, int settleMs)
{
    std::unique_ptr<juce::AudioProcessorEditor> window (instance.createEditorIfNeeded());
    EXPECT_NE (window, nullptr);
    if (window != nullptr)
    {
        window->addToDesktop (0);
        window->setVisible (true);
        pump (settleMs);
    }
    return window;
}

inline void resizeEditorWindow (juce::Component& window, int width, int height, int settleMs)
{
    window.setSize (width, height);
    pump (settleMs);
}

// The framework's embedding answers the plug-in window's configure events
// with an asynchronous call that does not check whether the host window
// still exists; hiding first and letting those calls run keeps them from
// reaching a deleted window.
inline void closeEditorWindow (std::unique_ptr<juce::AudioProcessorEditor>& window, int settleMs)
{
    window->setVisible (false);
    pump (settleMs);
    window.reset();
    pump (settleMs);
}
}
