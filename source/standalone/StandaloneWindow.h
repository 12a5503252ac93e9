#pragma once

#include "AudioDeviceWatcher.h"
#include "DeviceBar.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

// The framework's standalone window, options menu and settings, with a bar
// above the editor while the audio device is missing.
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    StandaloneWindow (const juce::String& title,
                      juce::PropertySet* settings,
                      const juce::String& preferredDeviceName);
    ~StandaloneWindow() override;

    void resized() override;
    juce::BorderSize<int> getContentComponentBorder() override;

private:
    void showDeviceMessage (const juce::String& text);

    DeviceBar deviceBar;
    std::unique_ptr<AudioDeviceWatcher> watcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
